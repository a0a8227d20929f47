#pragma once

#include <QString>

namespace jnh::tools {

// Whether a name typed by the user can be a file name as it stands: no path separator and none of
// the characters Windows forbids (\ / : * ? " < > |), so nothing is ever written outside its folder.
bool isPlainFileName(const QString& name);

// Text with CR LF line breaks, in GB18030 bytes (GBK's superset), with no byte-order mark.
QByteArray codePage936Bytes(const QString& text);

} // namespace jnh::tools
