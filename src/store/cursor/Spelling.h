#pragma once

#include <QByteArray>
#include <QStringView>

namespace jnh::store::spelling {

// The letters a search text may spell Chinese with: the text in lower case when it is made of Latin
// letters alone, two to 63 of them; otherwise empty, and the text is matched literally only.
QByteArray lettersOf(QStringView searchText);

// Whether a run of consecutive Han characters in the text spells the letters (from lettersOf): each
// character gives either the whole of one of its Mandarin readings or the first letters of it, so
// "zs", "zhangs", "zhsan" and "zhangsan" all spell 张三. Tones are ignored; ü is typed as v or u.
bool spells(QStringView text, const QByteArray& letters);

} // namespace jnh::store::spelling
