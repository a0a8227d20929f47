#pragma once

#include <QString>

#include <functional>
#include <optional>

class QTextStream;

namespace jnh::store {
class Database;
}
namespace jnh::sync {
class SecretStore;
enum class MassDeletion;
} // namespace jnh::sync

namespace jnh::app {

struct SyncAccountRequest {
    QString server; // a host name or a full URL
    QString user;
    QString addressbook; // empty: the first one found
    QString tasks;
    QString trustedCertificate; // a SHA-256 fingerprint; empty: only what Qt trusts
};

using AskPassword = std::function<std::optional<QString>(const QString& prompt)>;

// The command line's sync: setting the account (--sync-account) and one sync (--sync), on a data
// file already open. The exit status; what was done to `out`, errors to `err`.
int runSyncAccount(store::Database& db, bool fileHasPassword, const SyncAccountRequest& request, QTextStream& out,
                   QTextStream& err, const AskPassword& askPassword, sync::SecretStore& secrets);
// A sync that would take most of a book away takes nothing and fails, unless `massDeletion` allows it.
int runSync(store::Database& db, bool fileHasPassword, QTextStream& out, QTextStream& err,
            const AskPassword& askPassword, sync::SecretStore& secrets, sync::MassDeletion massDeletion);

} // namespace jnh::app
