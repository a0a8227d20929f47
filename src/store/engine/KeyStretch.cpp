#include "store/engine/KeyStretch.h"

#include "store/engine/DbError.h"

// The one-block SHA-1 primitives are what make a round cheap; OpenSSL 3 keeps them, deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>
#include "store/engine/Background.h"

#include <memory>
#include <vector>

namespace jnh::store {

namespace {

constexpr int kBlockSize = SHA_CBLOCK;         // 64
constexpr int kDigestSize = SHA_DIGEST_LENGTH; // 20

using Digest = std::array<unsigned char, kDigestSize>;

// Wipes what it holds when it goes: every buffer here is a key or part of one.
template <class T> struct Wiped {
    T value{};
    ~Wiped() { OPENSSL_cleanse(&value, sizeof value); }
};

void checked(int result)
{
    if (result != 1)
        throw DbError(QStringLiteral("无法由密码导出数据文件的密钥。"));
}

void digestOf(const SHA_CTX& state, unsigned char* out)
{
    for (const unsigned int word : {state.h0, state.h1, state.h2, state.h3, state.h4}) {
        *out++ = static_cast<unsigned char>(word >> 24);
        *out++ = static_cast<unsigned char>(word >> 16);
        *out++ = static_cast<unsigned char>(word >> 8);
        *out++ = static_cast<unsigned char>(word);
    }
}

// One block of the key: the digests of `iterations` rounds, each hashing the last, folded by XOR.
void stretchBlock(const SHA_CTX& inner, const SHA_CTX& outer, QByteArrayView salt, int iterations, int block,
                  unsigned char* out)
{
    Wiped<SHA_CTX> state;
    Wiped<Digest> u;
    Wiped<Digest> sum;
    // The first round hashes the salt and the block's number.
    const std::array<unsigned char, 4> number{
        static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
        static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    state.value = inner;
    checked(SHA1_Update(&state.value, salt.data(), std::size_t(salt.size())));
    checked(SHA1_Update(&state.value, number.data(), number.size()));
    checked(SHA1_Final(u.value.data(), &state.value));
    state.value = outer;
    checked(SHA1_Update(&state.value, u.value.data(), kDigestSize));
    checked(SHA1_Final(u.value.data(), &state.value));
    sum.value = u.value;
    // Every later round hashes one digest after a pad's block: one block, its padding and length
    // laid out once.
    Wiped<std::array<unsigned char, kBlockSize>> message;
    constexpr unsigned bits = (kBlockSize + kDigestSize) * 8;
    message.value[kDigestSize] = 0x80;
    message.value[kBlockSize - 2] = static_cast<unsigned char>(bits >> 8);
    message.value[kBlockSize - 1] = static_cast<unsigned char>(bits & 0xff);
    for (int round = 1; round < iterations; ++round) {
        std::memcpy(message.value.data(), u.value.data(), kDigestSize);
        state.value = inner;
        SHA1_Transform(&state.value, message.value.data());
        digestOf(state.value, message.value.data());
        state.value = outer;
        SHA1_Transform(&state.value, message.value.data());
        digestOf(state.value, u.value.data());
        for (int i = 0; i < kDigestSize; ++i)
            sum.value[std::size_t(i)] ^= u.value[std::size_t(i)];
    }
    std::memcpy(out, sum.value.data(), kDigestSize);
}

} // namespace

QByteArray stretchKey(QByteArrayView passphrase, QByteArrayView salt, int iterations, int size)
{
    // HMAC's key: the passphrase, or its digest when longer than a block.
    Wiped<std::array<unsigned char, kBlockSize>> key;
    if (passphrase.size() > kBlockSize)
        SHA1(reinterpret_cast<const unsigned char*>(passphrase.data()), std::size_t(passphrase.size()),
             key.value.data());
    else
        std::copy(passphrase.begin(), passphrase.end(), key.value.begin());
    Wiped<SHA_CTX> inner;
    Wiped<SHA_CTX> outer;
    {
        Wiped<std::array<unsigned char, kBlockSize>> pad;
        for (const auto& [state, mask] : {std::pair{&inner.value, 0x36}, std::pair{&outer.value, 0x5c}}) {
            for (int i = 0; i < kBlockSize; ++i)
                pad.value[std::size_t(i)] = static_cast<unsigned char>(key.value[std::size_t(i)] ^ mask);
            checked(SHA1_Init(state));
            checked(SHA1_Update(state, pad.value.data(), kBlockSize));
        }
    }
    // The blocks do not depend on one another: each after the first on a thread of its own.
    const int blocks = (size + kDigestSize - 1) / kDigestSize;
    QByteArray digests(blocks * kDigestSize, Qt::Uninitialized);
    const auto digestsAt = [&](int block) {
        return reinterpret_cast<unsigned char*>(digests.data()) + (block - 1) * kDigestSize;
    };
    {
        std::vector<std::unique_ptr<WorkBeside>> others;
        for (int block = 2; block <= blocks; ++block)
            others.push_back(std::make_unique<WorkBeside>(
                [&, block] { stretchBlock(inner.value, outer.value, salt, iterations, block, digestsAt(block)); },
                WorkBeside::Start::AtOnce));
        stretchBlock(inner.value, outer.value, salt, iterations, 1, digestsAt(1));
        for (auto& other : others)
            other->wait();
    }
    QByteArray out = digests.left(size);
    OPENSSL_cleanse(digests.data(), std::size_t(digests.size()));
    return out;
}

} // namespace jnh::store
