#include "store/cursor/Matching.h"

#include "store/cursor/Spelling.h"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jnh::store::matching {

namespace {

// Whether letter case can matter for a pattern. Chinese, digits and punctuation have no case, and a
// search for them can skip case folding, which is much the slower way through a long text.
bool hasCase(QStringView pattern)
{
    for (const QChar c : pattern) {
        if (c.isSurrogate() || c.isUpper() || c.isLower() || c.isTitleCase() || c.toCaseFolded() != c
            || c.toUpper() != c)
            return true;
    }
    return false;
}

// ASCII letters ignore case by one bit; every other character is compared as it is.
char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
}

// Only two characters beyond ASCII fold onto ASCII letters: ſ onto s and the Kelvin sign onto k.
constexpr char16_t kLongS = 0x017F;
constexpr char16_t kKelvin = 0x212A;

bool isAscii(QStringView pattern)
{
    return std::all_of(pattern.begin(), pattern.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool foldsOntoSOrK(QStringView pattern)
{
    return std::any_of(pattern.begin(), pattern.end(), [](QChar c) {
        const char16_t lower = asciiLower(c.unicode());
        return lower == u's' || lower == u'k';
    });
}

// What one look through a text found.
enum class Found { Pattern, Nothing, FoldsBeyondAscii };

bool foldsOntoAscii(char16_t c)
{
    return c == kLongS || c == kKelvin;
}

// The pattern in the text, its ASCII letters in either case when `foldAscii`. Eight starts at a time
// are compared with the pattern's first two characters, and only where both agree is the rest
// compared: many times faster than a character loop through the long texts of a whole book. With
// `watchFolding`, the same look reports a text holding ſ or the Kelvin sign before any match: ASCII's
// rule of case no longer decides it (a match found first stands under every rule of case).
Found containsFast(QStringView text, QStringView pattern, bool foldAscii, bool watchFolding = false)
{
    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    const char16_t* const t = text.utf16();
    const auto foldingFrom = [&](qsizetype from) {
        return watchFolding && std::any_of(t + from, t + n, foldsOntoAscii) ? Found::FoldsBeyondAscii : Found::Nothing;
    };
    if (m == 0)
        return Found::Pattern;
    if (n < m)
        return foldingFrom(0);
    const char16_t* const p = pattern.utf16();
    const auto same = [foldAscii](char16_t a, char16_t b) {
        return a == b || (foldAscii && asciiLower(a) == asciiLower(b));
    };
    const qsizetype lastStart = n - m;
    const auto restAgrees = [&](qsizetype at) { return std::equal(p + 1, p + m, t + at + 1, same); };
    qsizetype i = 0;
#if defined(__SSE2__)
    // A letter's two cases differ in bit 5 alone: setting it in the text makes them one.
    const auto lane = [foldAscii](char16_t c) {
        const char16_t lower = foldAscii ? asciiLower(c) : c;
        const bool letter = foldAscii && lower >= u'a' && lower <= u'z';
        return std::pair{_mm_set1_epi16(static_cast<short>(lower)),
                         _mm_set1_epi16(static_cast<short>(letter ? 0x20 : 0))};
    };
    const auto [first, firstFold] = lane(p[0]);
    const auto [second, secondFold] = lane(m > 1 ? p[1] : 0);
    const __m128i longS = _mm_set1_epi16(static_cast<short>(kLongS));
    const __m128i kelvin = _mm_set1_epi16(static_cast<short>(kKelvin));
    // Eight starts at a time, reading the character after them too.
    for (; i <= lastStart && i + 9 <= n; i += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        if (watchFolding
            && _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(here, longS), _mm_cmpeq_epi16(here, kelvin))) != 0)
            return Found::FoldsBeyondAscii;
        __m128i agree = _mm_cmpeq_epi16(_mm_or_si128(here, firstFold), first);
        if (m > 1) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + 1));
            agree = _mm_and_si128(agree, _mm_cmpeq_epi16(_mm_or_si128(next, secondFold), second));
        }
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(agree)); mask != 0; mask &= mask - 1) {
            const qsizetype at = i + std::countr_zero(mask) / 2;
            mask &= mask - 1; // each character is two bits of the mask
            // Setting bit 5 also joins characters that are no letters ('@' and '`'): the first is checked again.
            if (at <= lastStart && same(t[at], p[0]) && restAgrees(at))
                return Found::Pattern;
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (watchFolding && foldsOntoAscii(t[i]))
            return Found::FoldsBeyondAscii;
        if (same(t[i], p[0]) && restAgrees(i))
            return Found::Pattern;
    }
    // The characters after the last start can still be part of a match under other rules.
    return foldingFrom(i);
}

} // namespace

ContainsWay containsWayFor(QStringView pattern)
{
    if (!hasCase(pattern))
        return ContainsWay::Exact;
    if (isAscii(pattern))
        return foldsOntoSOrK(pattern) ? ContainsWay::AsciiCaseUnlessFolded : ContainsWay::AsciiCase;
    return ContainsWay::FullCase;
}

bool contains(QStringView text, QStringView pattern, ContainsWay way)
{
    switch (way) {
    case ContainsWay::Exact:
        return containsFast(text, pattern, false) == Found::Pattern;
    case ContainsWay::AsciiCaseUnlessFolded: {
        // ASCII's rule holds unless the text holds one of the two others that fold onto the pattern's
        // letters, which the same look watches for.
        const Found found = containsFast(text, pattern, true, true);
        if (found != Found::FoldsBeyondAscii)
            return found == Found::Pattern;
        break;
    }
    case ContainsWay::AsciiCase:
        return containsFast(text, pattern, true) == Found::Pattern;
    case ContainsWay::FullCase:
        break;
    }
    return text.contains(pattern, Qt::CaseInsensitive);
}

bool contains(QStringView text, QStringView pattern)
{
    return contains(text, pattern, containsWayFor(pattern));
}

bool equals(QStringView text, QStringView value)
{
    if (text.size() != value.size())
        return false;
    // Alike character by character is the common match and needs no call per record; only a value
    // with cased letters can still equal a text that differs.
    if (std::equal(text.begin(), text.end(), value.begin()))
        return true;
    return hasCase(value) && text.compare(value, Qt::CaseInsensitive) == 0;
}

bool containsOrSpelled(QStringView text, QStringView pattern)
{
    return contains(text, pattern) || spelling::spells(text, spelling::lettersOf(pattern));
}

} // namespace jnh::store::matching
