#pragma once

#include <QString>

namespace jnh::test {

// Chinese test texts written as u"…" literals.
inline QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

} // namespace jnh::test
