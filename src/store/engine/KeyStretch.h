#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace jnh::store {

// PBKDF2 with HMAC-SHA1, as the engine stretches a passphrase: `size` bytes from `passphrase` and
// `salt` after `iterations` rounds. The same bytes as OpenSSL's PKCS5_PBKDF2_HMAC_SHA1, in a fraction
// of its time: the pads' hash states are taken once, not once per round, so a round is two
// compressions and nothing else, and the key's blocks (two for the engine's 32 bytes) are stretched
// side by side. Every start waits for a stretch before it can read the file.
QByteArray stretchKey(QByteArrayView passphrase, QByteArrayView salt, int iterations, int size);

} // namespace jnh::store
