#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace jnh::sync {

// The desktop's store of secrets, where the sync's password is kept under the server and the user
// name, never in the settings or a log. Asynchronous: the store may ask the user to unlock it.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // What the store answered: whether it answered at all (there is none in a bare session), and the
    // password when it holds one.
    struct Answer {
        bool available = false;
        std::optional<QString> password;
    };
    virtual void read(const QString& server, const QString& user, std::function<void(const Answer&)> done) = 0;
    // `done` hears whether the store took it.
    virtual void write(const QString& server, const QString& user, const QString& password,
                       std::function<void(bool stored)> done) = 0;
    virtual void remove(const QString& server, const QString& user) = 0;
};

// The desktop's own store through QtKeychain (the Secret Service, KWallet).
class KeychainStore : public SecretStore {
public:
    void read(const QString& server, const QString& user, std::function<void(const Answer&)> done) override;
    void write(const QString& server, const QString& user, const QString& password,
               std::function<void(bool stored)> done) override;
    void remove(const QString& server, const QString& user) override;
};

} // namespace jnh::sync
