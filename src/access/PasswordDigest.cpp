/*
 * Turns a password into its stored digest by encoding it, appending the salt and mixing bytes from
 * both ends of the first 21.
 */
#include "access/PasswordDigest.h"

#include <jnh/BuildSettings.h>

#include <QStringEncoder>

namespace jnh::access {

namespace {
constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kAlphabetSize = 62;
constexpr int kDigestLength = 20;
} // namespace

QByteArray codePage936Bytes(const QString& text)
{
    QStringEncoder encoder("GB18030");
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString passwordDigest(const QByteArray& passwordBytes, const QByteArray& salt)
{
    const QByteArray s = passwordBytes + salt;
    Q_ASSERT(s.size() > kDigestLength);
    // Unsigned, so bytes above 127 cannot make the index negative. Bytes 48, 49 and 50 sum to 147,
    // and 147 % 62 = 23 picks "n".
    const auto byteAt = [&s](int position) { return int(static_cast<unsigned char>(s[position])); };
    QString digest;
    digest.reserve(kDigestLength);
    for (int k = 0; k < kDigestLength; ++k) {
        const int sum = byteAt(k) + byteAt(k + 1) + byteAt(kDigestLength - 1 - k);
        digest += QLatin1Char(kAlphabet[sum % kAlphabetSize]);
    }
    return digest;
}

QString passwordDigest(const QString& password)
{
    return passwordDigest(codePage936Bytes(password), QByteArray(build::kDigestSalt));
}

} // namespace jnh::access
