#include "app/Program.h"

#include "app/StartUpRestore.h"
#include "ui/Guarded.h"

namespace jnh::app {

std::unique_ptr<TForm_jnh> startProgram(ui::Effects& effects, MainData& data, const QString& executablePath)
{
    auto window = std::make_unique<TForm_jnh>(effects, data, executablePath);
    try {
        window->FormCreate();
        return window;
    } catch (const store::DbError& failure) {
        // A damaged data file with copies beside it: the newest sound copy is offered.
        StartUpRestore offered = StartUpRestore::NotOffered;
        if (!ui::guarded(effects, nullptr, [&] { offered = offerRestoreAtStart(effects, window->dataFilePath(), failure); }))
            return nullptr;
        if (offered == StartUpRestore::Declined)
            return nullptr;
        if (offered == StartUpRestore::NotOffered) {
            effects.showError(nullptr, ui::errorText(failure));
            return nullptr;
        }
    } catch (const std::exception& failure) {
        effects.showError(nullptr, ui::errorText(failure));
        return nullptr;
    }
    if (!ui::guarded(effects, nullptr, [&] { window->FormCreate(); }))
        return nullptr;
    return window;
}

} // namespace jnh::app
