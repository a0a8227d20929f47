/*
 * Looks a password up in memory first, then in the secret store, then in the account read from the
 * data file. Memory is filled by keep() and by a successful store read, so later lookups in the
 * same run answer at once.
 */
#include "sync/PasswordKeeper.h"

namespace jnh::sync {

void PasswordKeeper::find(const Account& account, bool fileHasPassword,
                          std::function<void(std::optional<QString>)> done)
{
    if (const auto known = memory_.constFind(keyOf(account)); known != memory_.cend()) {
        done(*known);
        return;
    }
    // The callback uses this object, so the keeper must still exist when the store answers.
    store_.read(account.server, account.user,
                [this, account, fileHasPassword, done = std::move(done)](const SecretStore::Answer& answer) {
                    if (answer.password) {
                        memory_.insert(keyOf(account), *answer.password);
                        done(answer.password);
                    } else if (fileHasPassword && !account.password.isEmpty()) {
                        done(account.password);
                    } else {
                        done(std::nullopt);
                    }
                });
}

void PasswordKeeper::keep(const Account& account, const QString& password, bool fileHasPassword,
                          std::function<void(Place)> done)
{
    // Remembered before the store answers, so the password is usable in this run even if storing
    // fails.
    memory_.insert(keyOf(account), password);
    store_.write(account.server, account.user, password, [fileHasPassword, done = std::move(done)](bool stored) {
        done(stored ? Place::SecretStore : fileHasPassword ? Place::DataFile : Place::Memory);
    });
}

void PasswordKeeper::forget(const Account& account)
{
    memory_.remove(keyOf(account));
    store_.remove(account.server, account.user);
}

} // namespace jnh::sync
