#include "window/Program.h"

#include "session/FilePreferences.h"
#include "window/RestoreOffer.h"
#include "access/AccessDialogs.h"
#include "access/LoginDialog.h"
#include "ui/Guarded.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace jnh::app {

namespace {

// A data file gone while copies of it are there is not a first start: the newest sound copy is
// offered before a new, empty file would be made. False when the start is to end.
bool offerCopyForMissingFile(ui::Effects& effects, DataFileSession& session)
{
    const QString& dataPath = session.path();
    if (QFileInfo::exists(dataPath) || !session.hasCopies())
        return true;
    const QString missing =
        QStringLiteral("找不到数据文件“%1”。不恢复就建立一个新的空数据文件。").arg(QDir::toNativeSeparators(dataPath));
    return ui::guarded(effects, nullptr, [&] {
        // The newest copy the key opens is offered and, when taken, put in place; false when none opens.
        const auto offerUnder = [&](const QString& password) {
            const RestoreOffer offer = offerNewestSoundCopy(effects, nullptr, session, missing, password);
            if (offer.answer == RestoreOffer::Answer::Accepted)
                session.putInPlaceBeforeOpening(*offer.copy, password);
            return offer.answer != RestoreOffer::Answer::NoSoundCopy;
        };
        if (offerUnder({}))
            return;
        // Copies that the program's key does not open were made under a password: the password
        // offers the newest of them that it opens; "取消" makes the new file.
        QString prompt = QStringLiteral("找不到数据文件“%1”。备份文件夹里的备份设了密码，输入当时的密码可以恢复；"
                                        "选“取消”则建立一个新的空数据文件。")
                             .arg(QDir::toNativeSeparators(dataPath));
        while (const std::optional<QString> password = effects.askPassword(nullptr, prompt)) {
            if (!password->isEmpty() && offerUnder(*password))
                return;
            prompt = QStringLiteral(
                "密码错误：没有一份备份能用这个密码打开。请重新输入，或选“取消”建立新的空数据文件。");
        }
    });
}

// A file keyed by the user's password cannot be read before the password is typed: the login
// comes first, and tries each password as the file's key. False when the user gave up. A file
// damaged under the password throws once the password has opened a copy of it, so that the copies
// are offered.
bool logInToFile(ui::Effects& effects, DataFileSession& session, MainWindow& window)
{
    bool damaged = false;
    access::LoginDialog login(
        effects, window,
        access::FileLogin{FilePreferences::lastUserName(session.path()), [&session, &damaged](const QString& password) {
                              if (session.tryPassword(password))
                                  return true;
                              damaged = session.damagedUnderPassword(password);
                              return damaged;
                          }});
    if (login.exec() != QDialog::Accepted)
        return false;
    if (damaged)
        throw store::DbError(QStringLiteral("数据文件“%1”已损坏：密码打开了它的备份，却打不开它。")
                                 .arg(QDir::toNativeSeparators(session.path())),
                             store::DbError::Cause::Damaged);
    return true;
}

} // namespace

std::unique_ptr<MainWindow> startProgram(ui::Effects& effects, DataFileSession& session, const QString& executablePath,
                                         bool* endedByUser)
{
    if (endedByUser)
        *endedByUser = false;
    session.setExecutablePath(executablePath);
    if (!offerCopyForMissingFile(effects, session))
        return nullptr;
    auto window = std::make_unique<MainWindow>(effects, session);
    try {
        try {
            window->startUp();
        } catch (const store::DbError& refusal) {
            if (!session.mayOpenWithPassword(refusal))
                throw;
            if (!logInToFile(effects, session, *window)) {
                if (endedByUser)
                    *endedByUser = true;
                return nullptr;
            }
            window->startUp();
        }
        // The name is offered at the next login, when the file cannot be read before it.
        const QString userName = session.data().user().text(access::kUserColumn);
        if (FilePreferences::lastUserName(session.path()) != userName)
            FilePreferences::setLastUserName(session.path(), userName);
        return window;
    } catch (const store::DbError& failure) {
        // A damaged data file with copies beside it: the newest sound copy is offered.
        RestoreOffer offer;
        if (copyCanMend(session.path(), failure) && !ui::guarded(effects, nullptr, [&] {
                offer = offerNewestSoundCopy(effects, nullptr, session, failure.message());
            }))
            return nullptr;
        if (offer.answer == RestoreOffer::Answer::NoSoundCopy)
            effects.showError(nullptr, ui::errorText(failure));
        if (offer.answer != RestoreOffer::Answer::Accepted)
            return nullptr;
        const bool restored = ui::guarded(effects, nullptr, [&] {
            session.putInPlaceBeforeOpening(*offer.copy);
            window->startUp();
        });
        return restored ? std::move(window) : nullptr;
    } catch (const std::exception& failure) {
        effects.showError(nullptr, ui::errorText(failure));
        return nullptr;
    }
}

void bringToFront(QWidget* mainWindow)
{
    QWidget* front = mainWindow && mainWindow->isVisible() ? mainWindow : nullptr;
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
