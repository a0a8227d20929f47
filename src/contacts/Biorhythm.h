#pragma once

#include <QDate>

#include <array>
#include <cmath>
#include <numbers>

namespace jnh::contacts {

// The three cycles of the birthday analysis, in the chart's order, and their arithmetic: what the
// analysis text and the chart both count.
struct BiorhythmCycle {
    const char16_t* name;
    int length; // days
};
inline constexpr std::array<BiorhythmCycle, 3> kBiorhythmCycles = {{{u"体力", 23}, {u"情绪", 28}, {u"智力", 33}}};

// The day's place in a cycle: days lived, truncated by the length (the sign of the day count kept).
inline int biorhythmRemainder(const QDate& born, const QDate& day, int length)
{
    return int(born.daysTo(day) % length);
}

// The cycle's value on the day, from -1 to 1: the sine of its place in the cycle.
inline double biorhythmValue(const QDate& born, const QDate& day, int length)
{
    return std::sin(2.0 * std::numbers::pi * double(biorhythmRemainder(born, day, length)) / double(length));
}

} // namespace jnh::contacts
