#pragma once

#include <QByteArray>
#include <QString>

namespace jnh::tools {

// The Internet shortcut's INI text with the key URL of the section InternetShortcut set to the
// address: a new file is exactly the two lines; in an existing one only that key changes (added
// where missing) and every other line stays. Texts in GB18030 with CR LF line breaks.
QByteArray shortcutWithAddress(const QByteArray& existing, const QString& address);

// Sets the shortcut's address in the file, creating or replacing it atomically; throws DbError with
// "Unable to write to <path>" when it cannot be written.
void writeShortcut(const QString& path, const QString& address);

} // namespace jnh::tools
