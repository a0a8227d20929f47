#include "store/Matching.h"

#include "store/Spelling.h"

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

} // namespace

bool contains(QStringView text, QStringView pattern)
{
    return text.contains(pattern, sensitivityFor(pattern));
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
