#include "store/cursor/Utf8Decoding.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jnh::store {

namespace {

// Three bytes 1110xxxx 10xxxxxx 10xxxxxx, the first in the lowest byte of `bytes`.
constexpr std::uint64_t kThreeByteMask = 0xC0C0F0;
constexpr std::uint64_t kThreeBytePattern = 0x8080E0;

char16_t threeByteUnit(std::uint64_t bytes)
{
    return char16_t(((bytes & 0x0F) << 12) | ((bytes & 0x3F00) >> 2) | ((bytes >> 16) & 0x3F));
}

// Neither an overlong form nor half of a surrogate pair.
bool isWellFormedThreeByteUnit(char16_t c)
{
    return c >= 0x800 && (c & 0xF800) != 0xD800;
}

std::uint64_t load(const unsigned char* p, std::size_t size)
{
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, p, size); // little-endian: the first byte lowest
    return bytes;
}

} // namespace

QChar* decodeUtf8(QChar* out, QByteArrayView in)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "bytes are read into integers first byte lowest");
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = p + in.size();
    auto* o = reinterpret_cast<char16_t*>(out);
    // As Qt's decoder, a byte order mark at the start is no character of the text.
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    while (p < end) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at a time, widened to sixteen units.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(bytes) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
            p += 16;
            o += 16;
        }
#endif
        // Chinese: two three-byte characters at a time, then one (the last one below).
        while (end - p >= 8) {
            const std::uint64_t bytes = load(p, 8);
            if ((bytes & (kThreeByteMask | kThreeByteMask << 24)) != (kThreeBytePattern | kThreeBytePattern << 24))
                break;
            const char16_t first = threeByteUnit(bytes);
            const char16_t second = threeByteUnit(bytes >> 24);
            if (!isWellFormedThreeByteUnit(first) || !isWellFormedThreeByteUnit(second))
                break;
            o[0] = first;
            o[1] = second;
            o += 2;
            p += 6;
        }
        while (end - p >= 4) {
            const std::uint64_t bytes = load(p, 4);
            const char16_t c = threeByteUnit(bytes);
            if ((bytes & kThreeByteMask) != kThreeBytePattern || !isWellFormedThreeByteUnit(c))
                break;
            *o++ = c;
            p += 3;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if ((lead & 0xF0) == 0xE0 && end - p == 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char16_t c = threeByteUnit(load(p, 3));
            if (isWellFormedThreeByteUnit(c)) {
                *o++ = c;
                p += 3;
                continue;
            }
        }
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
            continue;
        }
        if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            *o++ = char16_t(((lead & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        // Four-byte characters and invalid bytes, rare in a book's text, are Qt's to decode. The
        // split falls between characters, so the rest decodes as it would have in the whole (a
        // byte order mark there is a character).
        QStringDecoder rest(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return rest.appendToBuffer(reinterpret_cast<QChar*>(o),
                                   QByteArrayView(reinterpret_cast<const char*>(p), end - p));
    }
    return reinterpret_cast<QChar*>(o);
}

} // namespace jnh::store
