#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace jnh::store {

// The key a data file is encrypted with: a passphrase stretched by the engine's key derivation
// (PBKDF2 with the file's own random salt, its first 16 bytes). The stretching runs once per salt,
// however many connections open the file; every connection after the first gets the derived key.
// Copies of a FileKey share what was derived. The passphrase and what was derived from it are
// wiped from memory when the last copy goes.
class FileKey {
public:
    // Every file made before the user's password keyed the file used the engine's default.
    static constexpr int kProgramKeyIterations = 64000;
    // A file keyed by the user's password is stretched four times as long.
    static constexpr int kPasswordKeyIterations = 256000;
    static constexpr int kSaltSize = 16;

    FileKey(QByteArray passphrase, int iterations);

    int iterations() const;
    // The text given to the engine for the file at `path`: the key derived with the file's salt in
    // the engine's raw form, or the passphrase itself for a file that has no salt yet (new or empty);
    // `usesPassphrase` tells which, as the passphrase then needs the iteration count set.
    QByteArray engineKeyFor(const QString& path, bool* usesPassphrase = nullptr) const;
    // The raw key with its salt, for a new file that is to have that salt: so it opens with the
    // passphrase, and no stretching runs again for it.
    QByteArray engineKeyWithSalt(const QByteArray& salt) const;
    // A fresh random salt.
    static QByteArray newSalt();
    // The salt a file starts with; empty when it has none yet (missing, unreadable or too short).
    static QByteArray saltOf(const QString& path);

    // Readies the crypto library (its configuration, ciphers and digests) for the engine, whose first
    // connection would otherwise do it on the thread that opens it: a start does it beside the window.
    static void prepareCrypto();

    // Same passphrase and stretching.
    bool sameAs(const FileKey& other) const;

private:
    struct State;
    QByteArray derivedFor(const QByteArray& salt) const;
    std::shared_ptr<State> state_;
};

} // namespace jnh::store
