/*
 * Checks stretchKey against two independent sources: fixed published answers, and OpenSSL's PBKDF2
 * run on the same input. The second test crosses passphrase lengths, key sizes and iteration
 * counts, so the edges of each meet the edges of the others.
 */
#include "store/engine/KeyStretch.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

using jnh::store::stretchKey;

namespace {

struct KnownAnswer {
    QByteArray passphrase;
    QByteArray salt;
    int iterations;
    // Its length also sets the key size asked for, two digits to a byte.
    const char* hex;
};

// The published test vectors of PBKDF2 with HMAC-SHA1 (RFC 6070).
TEST(KeyStretchTest, GivesThePublishedAnswers)
{
    // The answers of 16, 20 and 25 bytes lie below, at and above the 20 bytes of one SHA-1 digest.
    // Inputs containing a zero byte are given their length explicitly, as they would otherwise end
    // at that byte.
    const KnownAnswer answers[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const KnownAnswer& answer : answers) {
        const QByteArray expected = QByteArray::fromHex(answer.hex);
        EXPECT_EQ(stretchKey(answer.passphrase, answer.salt, answer.iterations, int(expected.size())).toHex(),
                  expected.toHex())
            << answer.passphrase.toStdString() << " " << answer.iterations;
    }
}

// The engine derives the keys of files already made with OpenSSL's own function: every passphrase
// length around the block's (a longer one is hashed first), every key length around the digest's.
TEST(KeyStretchTest, GivesOpenSslsBytes)
{
    const QByteArray salt = QByteArray::fromHex("00ff10e0203040506070809a0b0c0d0e");
    for (const int length : {0, 1, 16, 63, 64, 65, 200}) {
        QByteArray passphrase(length, Qt::Uninitialized);
        // The cast keeps the low eight bits, so the bytes run 11, 48, 85 and wrap around. At i =
        // 145 the sum is 5376, a multiple of 256, so the longest passphrase also contains a zero
        // byte.
        for (int i = 0; i < length; ++i)
            passphrase[i] = char(i * 37 + 11);
        // A key of 21 bytes needs a second digest but takes only its first byte, and 40 uses two
        // digests exactly.
        for (const int size : {1, 20, 21, 32, 40, 64}) {
            for (const int iterations : {1, 3, 1000}) {
                QByteArray expected(size, Qt::Uninitialized);
                // OpenSSL returns 1 on success. On failure the test stops, since the expected
                // bytes would never have been filled in.
                ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(
                              passphrase.constData(), length, reinterpret_cast<const unsigned char*>(salt.constData()),
                              int(salt.size()), iterations, size, reinterpret_cast<unsigned char*>(expected.data())),
                          1);
                EXPECT_EQ(stretchKey(passphrase, salt, iterations, size).toHex(), expected.toHex())
                    << "passphrase of " << length << ", key of " << size << ", " << iterations << " rounds";
            }
        }
    }
}

} // namespace
