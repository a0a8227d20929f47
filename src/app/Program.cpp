#include "app/Program.h"

#include "app/RestoreOffer.h"
#include "access/LoginDialog.h"
#include "ui/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace jnh::app {

namespace {

// A data file gone while copies of it are there is not a first start: the newest sound copy is
// offered before a new, empty file would be made. False when the start is to end.
bool offerCopyForMissingFile(ui::Effects& effects, const DataFileSession& session)
{
    const QString& dataPath = session.path();
    if (QFileInfo::exists(dataPath) || store::backups::copiesOf(dataPath).isEmpty())
        return true;
    return ui::guarded(effects, nullptr, [&] {
        const RestoreOffer offer = offerNewestSoundCopy(
            effects, nullptr, dataPath,
            QStringLiteral("找不到数据文件“%1”。不恢复就建立一个新的空数据文件。")
                .arg(QDir::toNativeSeparators(dataPath)));
        if (offer.answer == RestoreOffer::Answer::Accepted)
            store::backups::putInPlace(offer.copy->path, dataPath, session.key());
    });
}

} // namespace

std::unique_ptr<MainWindow> startProgram(ui::Effects& effects, DataFileSession& session, const QString& executablePath)
{
    session.setExecutablePath(executablePath);
    if (!offerCopyForMissingFile(effects, session))
        return nullptr;
    auto window = std::make_unique<MainWindow>(effects, session);
    try {
        window->startUp();
        return window;
    } catch (const store::DbError& failure) {
        // A damaged data file with copies beside it: the newest sound copy is offered.
        RestoreOffer offer;
        if (copyCanMend(session.path(), failure) && !ui::guarded(effects, nullptr, [&] {
                offer = offerNewestSoundCopy(effects, nullptr, session.path(), failure.message());
            }))
            return nullptr;
        if (offer.answer == RestoreOffer::Answer::NoSoundCopy)
            effects.showError(nullptr, ui::errorText(failure));
        if (offer.answer != RestoreOffer::Answer::Accepted)
            return nullptr;
        const bool restored = ui::guarded(effects, nullptr, [&] {
            store::backups::putInPlace(offer.copy->path, session.path(), session.key(), offer.asidePath);
            window->startUp();
        });
        return restored ? std::move(window) : nullptr;
    } catch (const std::exception& failure) {
        effects.showError(nullptr, ui::errorText(failure));
        return nullptr;
    }
}

void bringToFront(QWidget& mainWindow)
{
    QWidget* front = mainWindow.isVisible() ? &mainWindow : nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!front && qobject_cast<access::LoginDialog*>(widget) && widget->isVisible())
            front = widget;
    }
    if (!front)
        return; // neither shown yet: the start-up is still under way and shows one itself
    if (front->isMinimized())
        front->showNormal();
    front->raise();
    front->activateWindow();
}

} // namespace jnh::app
