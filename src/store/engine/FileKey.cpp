/*
 * Turns a passphrase into the key text the engine is given for one data file. The file's leading
 * bytes serve as the salt: the passphrase is stretched with it and handed over as a raw key, while
 * a file with no full salt gets the passphrase itself. Copies share one state, which remembers the
 * last salt and its key.
 */
#include "store/engine/FileKey.h"

#include "store/engine/FileHead.h"

#include "store/engine/KeyStretch.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <openssl/crypto.h>

namespace jnh::store {

namespace {

constexpr int kKeySize = 32;

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

// The engine's raw key form: x'<key in hex>' or x'<key in hex><salt in hex>'.
QByteArray rawForm(const QByteArray& key, const QByteArray& salt = {})
{
    // A 32-byte key gives 64 hex digits, 67 characters with the x and quotes; a 16-byte salt adds
    // 32 more, making 99.
    QByteArray hex = (key + salt).toHex();
    QByteArray form = "x'" + hex + "'";
    wipe(hex);
    return form;
}

} // namespace

struct FileKey::State {
    State(QByteArray p, int i) : passphrase(std::move(p)), iterations(i) {}
    ~State()
    {
        wipe(passphrase);
        wipe(derived);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    QByteArray passphrase;
    const int iterations;
    // Guards salt and derived, which change together; passphrase and iterations stay as
    // constructed, so they are read without it.
    QMutex mutex;
    QByteArray salt;    // the salt `derived` was stretched with
    QByteArray derived; // the raw key for that salt
};

FileKey::FileKey(QByteArray passphrase, int iterations)
    : state_(std::make_shared<State>(std::move(passphrase), iterations))
{
}

int FileKey::iterations() const
{
    return state_->iterations;
}

bool FileKey::sameAs(const FileKey& other) const
{
    return state_ == other.state_
        || (state_->iterations == other.state_->iterations && state_->passphrase == other.state_->passphrase);
}

void FileKey::prepareCrypto()
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_LOAD_CONFIG,
                        nullptr);
}

QByteArray FileKey::newSalt()
{
    QByteArray salt(kSaltSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

QByteArray FileKey::derivedFor(const QByteArray& salt) const
{
    // Held through the stretching, so a second thread wanting the same salt waits and then finds
    // the key ready.
    QMutexLocker lock(&state_->mutex);
    // One salt is remembered: going back and forth between two files stretches anew each time.
    if (state_->salt != salt || state_->derived.isEmpty()) {
        QByteArray key = stretchKey(state_->passphrase, salt, state_->iterations, kKeySize);
        wipe(state_->derived);
        state_->derived = key;
        state_->salt = salt;
        wipe(key);
    }
    return state_->derived;
}

QByteArray FileKey::saltOf(const QString& path)
{
    const QByteArray salt = regularFileHead(path, kSaltSize).value_or(QByteArray());
    // A file of 10 bytes yields 10, not 16, and so counts as having no salt.
    return salt.size() == kSaltSize ? salt : QByteArray();
}

QByteArray FileKey::engineKeyFor(const QString& path, bool* usesPassphrase) const
{
    const QByteArray salt = saltOf(path);
    const bool passphrase = salt.isEmpty();
    if (usesPassphrase)
        *usesPassphrase = passphrase;
    if (passphrase)
        return state_->passphrase;
    return rawForm(derivedFor(salt));
}

QByteArray FileKey::engineKeyWithSalt(const QByteArray& salt) const
{
    return rawForm(derivedFor(salt), salt);
}

} // namespace jnh::store
