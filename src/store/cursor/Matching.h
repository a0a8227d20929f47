#pragma once

#include <QStringView>

namespace jnh::store::matching {

// "contains": the pattern appears literally in the text, ignoring letter case. Every character of the
// pattern is plain: %, _, quotes and blanks have no special meaning. An empty pattern is in every text.
bool contains(QStringView text, QStringView pattern);

// How "contains" looks for a pattern: worked out once for a search, then used for every record.
enum class ContainsWay : unsigned char {
    Exact,                 // nothing in the pattern has case
    AsciiCase,             // ASCII, letters in either case
    AsciiCaseUnlessFolded, // the same, unless the text holds ſ or the Kelvin sign (they fold onto s and k)
    FullCase,              // Unicode case folding
};
ContainsWay containsWayFor(QStringView pattern);
bool contains(QStringView text, QStringView pattern, ContainsWay way);

// "equals": the whole text is the value, ignoring letter case.
bool equals(QStringView text, QStringView value);

// "contains or spelled": contains, or the pattern's Latin letters spell Han characters of the text
// (see Spelling.h). Offered to SQL for the flags; the in-memory filter keeps the letters once a search.
bool containsOrSpelled(QStringView text, QStringView pattern);

// The names under which every connection offers the two to SQL, as name(column, text).
inline constexpr char kContainsSqlName[] = "jnh_contains";
inline constexpr char kEqualsSqlName[] = "jnh_equals";
inline constexpr char kContainsOrSpelledSqlName[] = "jnh_contains_or_spelled";

} // namespace jnh::store::matching
