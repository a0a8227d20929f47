/*
 * Sets up the sync account from the command line and runs one sync with it, turning callback-based
 * network and password-store work into plain sequential code. Setting up checks the addresses,
 * asks for the password, searches the server for a collection that was not given, and stores the
 * account. Syncing reads that account back, gets the kept password or asks for one, and runs at
 * most twice, the second time after a 401. In both, deciding where the password is kept fills in
 * the account, so it has to come before the account is written.
 */
#include "cli/SyncCommands.h"

#include "store/engine/Database.h"
#include "store/engine/Schema.h"
#include "sync/DavClient.h"
#include "sync/Discovery.h"
#include "sync/PasswordKeeper.h"
#include "sync/SyncRun.h"
#include "sync/SyncState.h"

#include <QDir>
#include <QEventLoop>
#include <QTextStream>

namespace jnh::app {

namespace {

constexpr int kFailed = 1;

QString promptFor(const QString& server, const QString& user)
{
    return QStringLiteral("同步服务器 %1 上用户 %2 的密码：").arg(server, user);
}

// Runs `start` and the event loop until its callback came (at once, when it answered at once).
template <class Answer, class Start> Answer await(Start start)
{
    std::optional<Answer> answer;
    QEventLoop wait;
    start([&](const Answer& a) {
        answer = a;
        wait.quit();
    });
    // When `start` has answered already, quit() was called on a loop not yet running and has no
    // effect; exec() would then wait for a callback that has already come.
    if (!answer)
        wait.exec();
    return *answer;
}

// Changes `account` in memory only: the caller has to write it to the database afterwards, or a
// password meant for the data file is lost.
sync::PasswordKeeper::Place keepPassword(sync::PasswordKeeper& keeper, sync::Account& account, const QString& password,
                                         bool fileHasPassword)
{
    const auto place = await<sync::PasswordKeeper::Place>(
        [&](auto done) { keeper.keep(account, password, fileHasPassword, done); });
    // Cleared for the other two places, so that an older password read with the account is not
    // written back to the data file.
    account.password = place == sync::PasswordKeeper::Place::DataFile ? password : QString();
    return place;
}

QString placeText(sync::PasswordKeeper::Place place)
{
    switch (place) {
    case sync::PasswordKeeper::Place::SecretStore:
        return QStringLiteral("密码保存在桌面的密钥环里。");
    case sync::PasswordKeeper::Place::DataFile:
        return QStringLiteral("没有可用的密钥环：密码保存在数据文件里（数据文件有密码保护）。");
    case sync::PasswordKeeper::Place::Memory:
        // Shares the return after the switch.
        break;
    }
    return QStringLiteral("没有可用的密钥环，数据文件也没有密码：密码没有保存，每次同步时输入。");
}

} // namespace

int runSyncAccount(store::Database& db, bool fileHasPassword, const SyncAccountRequest& request, QTextStream& out,
                   QTextStream& err, const AskPassword& askPassword, sync::SecretStore& secrets)
{
    store::requireWritable(db);
    // A user and password typed into the address: the user is taken, the password never kept or shown.
    QUrl address = sync::DavClient::addressOf(request.server);
    const bool typedUserInfo = !address.userInfo().isEmpty();
    // A user given separately wins over the one in the address: "b" with "a@host" gives "b".
    const QString user = request.user.isEmpty() ? address.userName() : request.user;
    if (!address.password().isEmpty())
        err << QStringLiteral("服务器地址里的密码没有用，也不会保存：密码请在提示时输入。") << Qt::endl;
    // Comes after the user and password were read, since it drops both; from here on the address
    // can be shown and stored.
    address = address.adjusted(QUrl::RemoveUserInfo);
    if (const QString refusal = sync::DavClient::refusalOf(address); !refusal.isEmpty()) {
        err << refusal << Qt::endl;
        return kFailed;
    }
    for (const QString& collection : {request.addressbook, request.tasks}) {
        // An empty address is no error: it means that collection is to be searched for below.
        if (const QString refusal = sync::DavClient::refusalOf(QUrl(collection));
            !collection.isEmpty() && !refusal.isEmpty()) {
            err << refusal << Qt::endl;
            return kFailed;
        }
    }
    const std::optional<QString> password = askPassword(promptFor(address.host(), user));
    // Only a missing answer stops here; an empty password that was entered goes on.
    if (!password) {
        err << QStringLiteral("没有输入密码，同步账户没有设置。") << Qt::endl;
        return kFailed;
    }
    sync::Account account;
    // Stored as typed apart from outer blanks, unless it carried a user or password; then the
    // parsed address without them is stored.
    account.server = typedUserInfo ? address.toString() : request.server.trimmed();
    account.user = user;
    account.addressbook = QUrl(request.addressbook).adjusted(QUrl::RemoveUserInfo).toString();
    account.tasks = QUrl(request.tasks).adjusted(QUrl::RemoveUserInfo).toString();
    account.trustedCertificate = request.trustedCertificate;
    sync::DavClient client(account.user, *password);
    client.trustCertificate(account.trustedCertificate);
    // One missing address is enough to search for both kinds; `choose` then leaves the given one
    // alone. With both given there is no search, and the names stay unset.
    if (account.addressbook.isEmpty() || account.tasks.isEmpty()) {
        const sync::Found found = await<sync::Found>([&](auto done) { sync::discover(client, account.server, done); });
        if (!found.failure.isEmpty()) {
            err << QStringLiteral("查找 %1 上的通讯录和任务列表失败：%2").arg(address.host(), found.failure)
                << Qt::endl;
            if (found.certificateRefused && !found.certificate.isEmpty())
                err << QStringLiteral("只有确认这是你自己的服务器的证书时，才加上 --trust-certificate %1 再设置一次。")
                           .arg(found.certificate)
                    << Qt::endl;
            return kFailed;
        }
        // Writes through its references into the account. An empty list leaves the address empty
        // and is reported, but the command still succeeds; with several collections the first in
        // the list is taken.
        const auto choose = [&](QString& chosen, QString& name, const std::vector<sync::FoundCollection>& list,
                                const QString& book, const QString& none) {
            if (!chosen.isEmpty())
                return;
            if (list.empty()) {
                out << QStringLiteral("%1：%2，不同步").arg(book, none) << Qt::endl;
                return;
            }
            chosen = list.front().url.toString();
            name = list.front().name;
            out << QStringLiteral("%1：%2（%3）").arg(book, list.front().name, chosen) << Qt::endl;
        };
        choose(account.addressbook, account.addressbookName, found.addressbooks, QStringLiteral("通讯录"),
               QStringLiteral("服务器上没有通讯录"));
        choose(account.tasks, account.tasksName, found.taskLists, QStringLiteral("备忘录"),
               QStringLiteral("服务器上没有任务列表"));
    }
    sync::PasswordKeeper keeper(secrets);
    // Before replaceAccount, because this sets the password field that is written with the
    // account.
    const auto place = keepPassword(keeper, account, *password, fileHasPassword);
    sync::replaceAccount(db, account);
    out << placeText(place) << Qt::endl;
    return 0;
}

int runSync(store::Database& db, bool fileHasPassword, QTextStream& out, QTextStream& err,
            const AskPassword& askPassword, sync::SecretStore& secrets, sync::MassDeletion massDeletion)
{
    std::optional<sync::Account> account = sync::readAccount(db);
    if (!account || account->server.isEmpty()) {
        err << QStringLiteral("数据文件“%1”没有同步账户：先用 --sync-account 设置。")
                   .arg(QDir::toNativeSeparators(db.path()))
            << Qt::endl;
        return kFailed;
    }
    sync::PasswordKeeper keeper(secrets);
    const QString host = sync::DavClient::addressOf(account->server).host();
    std::optional<QString> password = await<std::optional<QString>>(
        [&](auto done) { keeper.find(*account, fileHasPassword, done); });
    bool asked = false;
    sync::SyncOutcome outcome;
    // The first round uses the kept password, or asks if there is none. A 401 empties `password`,
    // so the second round always asks, with the refusal in the prompt. Any other status ends the
    // loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!password) {
            password = askPassword(attempt == 0
                                       ? promptFor(host, account->user)
                                       : QStringLiteral("服务器拒绝了密码。") + promptFor(host, account->user));
            asked = true;
        }
        if (!password) {
            err << QStringLiteral("没有输入密码，没有同步。") << Qt::endl;
            return kFailed;
        }
        sync::DavClient client(account->user, *password);
        sync::SyncRun run(client, db, *account);
        run.setMassDeletion(massDeletion);
        outcome = await<sync::SyncOutcome>([&](auto done) {
            // Connected before start(), so that a run finishing inside start() is still heard;
            // `await` copes with such an early answer.
            QObject::connect(&run, &sync::SyncRun::finished, &run, done);
            run.start();
        });
        if (outcome.status != 401)
            break;
        password.reset(); // asked again, once
    }
    // Printed whether or not the run succeeded; problems alone do not change the exit status.
    for (const QString& problem : outcome.problems)
        err << problem << Qt::endl;
    if (!outcome.ok()) {
        err << QStringLiteral("同步失败：%1").arg(outcome.failure) << Qt::endl;
        if (outcome.certificateRefused && !outcome.certificate.isEmpty())
            err << QStringLiteral("只有确认这是你自己的服务器的证书时，才用 --sync-account 加上 --trust-certificate %1 "
                                  "重新设置账户。")
                       .arg(outcome.certificate)
                << Qt::endl;
        return kFailed;
    }
    // The run itself was ok here, so its summary still goes to `out`, but the exit status is a
    // failure so that a calling script notices the deletions held back.
    if (!outcome.massDeletions.empty()) {
        for (const sync::MassDeletionFound& found : outcome.massDeletions)
            err << found.text() << QStringLiteral("本机一条也没有删除。") << Qt::endl;
        err << QStringLiteral("这多半是服务器出了问题。如果确实要在本机也删除，请加上 --allow-mass-delete 再同步一次。")
            << Qt::endl;
        out << outcome.summary() << QStringLiteral("，冲突 %1 条").arg(outcome.conflicts) << Qt::endl;
        return kFailed;
    }
    // A typed password is kept only after a run with neither a failure nor held-back deletions, so
    // one the server refused does not replace the kept one.
    if (asked) {
        // Read afresh because the run worked on the same database: writing back the copy from
        // before it could undo changes made to the stored account meanwhile.
        account = sync::readAccount(db);
        keepPassword(keeper, *account, *password, fileHasPassword);
        sync::writeAccount(db, *account);
    }
    out << outcome.summary() << QStringLiteral("，冲突 %1 条").arg(outcome.conflicts) << Qt::endl;
    return 0;
}

} // namespace jnh::app
