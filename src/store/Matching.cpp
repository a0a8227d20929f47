#include "store/Matching.h"

namespace jnh::store::matching {

bool contains(QStringView text, QStringView pattern)
{
    return text.contains(pattern, Qt::CaseInsensitive);
}

bool equals(QStringView text, QStringView value)
{
    return text.compare(value, Qt::CaseInsensitive) == 0;
}

} // namespace jnh::store::matching
