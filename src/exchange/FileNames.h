#pragma once

#include <QString>

namespace jnh::exchange {

// Whether a name typed by the user can be a file name as it stands: no path separator and none of
// the characters Windows forbids (\ / : * ? " < > |), so nothing is ever written outside its folder.
bool isPlainFileName(const QString& name);

// A title made into a file name every file system takes: the characters isPlainFileName refuses
// become "_", blanks and dots at the ends are dropped, at most 100 characters; "无标题" when nothing
// is left.
QString safeFileName(const QString& title);

// A text file's bytes: CR LF line breaks, GB18030 (GBK's superset), no byte-order mark.
QByteArray textFileBytes(const QString& text);

} // namespace jnh::exchange
