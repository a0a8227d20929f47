#include "store/Matching.h"

#include "store/Spelling.h"

#include <cstring>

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

Qt::CaseSensitivity sensitivityFor(QStringView pattern)
{
    return hasCase(pattern) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// The pattern's exact characters in the text. The C library's byte search is many times faster than
// a character loop on long texts; a find that straddles two characters (an odd byte offset) is no find.
bool containsExactly(QStringView text, QStringView pattern)
{
    if (pattern.isEmpty())
        return true;
    const char* const begin = reinterpret_cast<const char*>(text.data());
    const char* const end = begin + text.size() * qsizetype(sizeof(char16_t));
    const char* const needle = reinterpret_cast<const char*>(pattern.data());
    const std::size_t needleBytes = std::size_t(pattern.size()) * sizeof(char16_t);
    for (const char* from = begin; std::size_t(end - from) >= needleBytes;) {
        const auto* found = static_cast<const char*>(::memmem(from, std::size_t(end - from), needle, needleBytes));
        if (!found)
            return false;
        if ((found - begin) % 2 == 0)
            return true;
        from = found + 1;
    }
    return false;
}

} // namespace

bool contains(QStringView text, QStringView pattern)
{
    return hasCase(pattern) ? text.contains(pattern, Qt::CaseInsensitive) : containsExactly(text, pattern);
}

bool equals(QStringView text, QStringView value)
{
    return text.size() == value.size() && text.compare(value, sensitivityFor(value)) == 0;
}

bool containsOrSpelled(QStringView text, QStringView pattern)
{
    return contains(text, pattern) || spelling::spells(text, spelling::lettersOf(pattern));
}

} // namespace jnh::store::matching
