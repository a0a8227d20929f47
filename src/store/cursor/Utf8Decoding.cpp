#include "store/cursor/Utf8Decoding.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jnh::store {

QChar* decodeUtf8(QChar* out, QByteArrayView in)
{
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
        if (p == end)
            break;
#endif
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *o++ = lead;
            ++p;
            continue;
        }
        if ((lead & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const auto c = char16_t(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            // Neither an overlong form nor half of a surrogate pair.
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                *o++ = c;
                p += 3;
                continue;
            }
        } else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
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
