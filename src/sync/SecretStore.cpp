/*
 * Runs each operation as a QtKeychain job that is started and then finishes on its own, reporting
 * through the `done` callback. The jobs delete themselves after finishing, so nothing here holds
 * on to them.
 */
#include "sync/SecretStore.h"

#include <qt6keychain/keychain.h>

namespace jnh::sync {

namespace {

const QString kService = QStringLiteral("jinnanghe-sync");

// Reading, writing and removing must build the same key, or a stored password would not be found
// again: user `a` on server `b` gives `a@b`.
QString keyOf(const QString& server, const QString& user)
{
    return user + QLatin1Char('@') + server;
}

} // namespace

void KeychainStore::read(const QString& server, const QString& user, std::function<void(const Answer&)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(keyOf(server, user));
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        Answer answer;
        const QKeychain::Error error = finished->error();
        // A missing entry still means that the store answered; only other errors count as no
        // store. The password stays unset in both cases.
        answer.available = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        if (error == QKeychain::NoError)
            answer.password = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        done(answer);
    });
    job->start();
}

void KeychainStore::write(const QString& server, const QString& user, const QString& password,
                          std::function<void(bool stored)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(keyOf(server, user));
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
        done(finished->error() == QKeychain::NoError);
    });
    job->start();
}

void KeychainStore::remove(const QString& server, const QString& user)
{
    // Nobody listens for the result, so a failed removal goes unreported.
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(keyOf(server, user));
    job->start();
}

} // namespace jnh::sync
