#pragma once

#include <QString>

namespace jnh::tools {

// Whether a name typed by the user can be a file name as it stands: no path separator and none of
// the characters Windows forbids (\ / : * ? " < > |), so nothing is ever written outside its folder.
bool isPlainFileName(const QString& name);

// A text file's bytes: CR LF line breaks, GB18030 (GBK's superset), no byte-order mark.
QByteArray textFileBytes(const QString& text);

} // namespace jnh::tools
