#include "app/Program.h"

#include "app/StartUpRestore.h"
#include "ui/Guarded.h"

#include <jnh/BuildSettings.h>

namespace jnh::app {

std::unique_ptr<TForm_jnh> startProgram(ui::Effects& effects, MainData& data, const QString& executablePath)
{
    auto window = std::make_unique<TForm_jnh>(effects, data, executablePath);
    try {
        window->FormCreate();
        return window;
    } catch (const store::DbError& failure) {
        // A damaged data file with copies beside it: the newest sound copy is offered.
        RestoreOffer offer;
        if (copyCanMend(window->dataFilePath(), failure)
            && !ui::guarded(effects, nullptr, [&] {
                   offer = offerNewestSoundCopy(effects, nullptr, window->dataFilePath(), failure.message());
               }))
            return nullptr;
        if (offer.answer == RestoreOffer::Answer::NoSoundCopy)
            effects.showError(nullptr, ui::errorText(failure));
        if (offer.answer != RestoreOffer::Answer::Accepted)
            return nullptr;
        const bool restored = ui::guarded(effects, nullptr, [&] {
            store::backups::putInPlace(offer.copy->path, window->dataFilePath(), QByteArray(build::kDatabaseKey),
                                       offer.asidePath);
            window->FormCreate();
        });
        return restored ? std::move(window) : nullptr;
    } catch (const std::exception& failure) {
        effects.showError(nullptr, ui::errorText(failure));
        return nullptr;
    }
}

} // namespace jnh::app
