#pragma once

#include "sync/SecretStore.h"
#include "sync/SyncState.h"

#include <QHash>

namespace jnh::sync {

// Where the sync's password is kept, best first: the desktop's secret store; where none answers,
// the data file, but only when the file itself is under a password (else it would lie there under
// the program's own key); else nowhere but in this run's memory, asked again next run.
class PasswordKeeper {
public:
    enum class Place { SecretStore, DataFile, Memory };

    explicit PasswordKeeper(SecretStore& store) : store_(store) {}

    // The password known for the account, without asking anyone; none when it must be asked.
    void find(const Account& account, bool fileHasPassword, std::function<void(std::optional<QString>)> done);
    // Keeps a password the user gave; `done` hears where. The caller writes the account with the
    // password only for Place::DataFile, and without it otherwise.
    void keep(const Account& account, const QString& password, bool fileHasPassword, std::function<void(Place)> done);
    // Forgets it everywhere but the data file (the caller writes the account).
    void forget(const Account& account);

private:
    static QString keyOf(const Account& account) { return account.user + QLatin1Char('@') + account.server; }

    SecretStore& store_;
    QHash<QString, QString> memory_;
};

} // namespace jnh::sync
