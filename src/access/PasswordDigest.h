#pragma once

#include <QByteArray>
#include <QString>

namespace jnh::access {

// The 20-character digest stored for the user's password: each character is picked from
// 0-9a-zA-Z by the sum of three bytes of the password's code-page-936 bytes followed by the salt.
QString passwordDigest(const QString& password);

// The same over bytes and a salt given by the caller (the salt must be at least 21 bytes when the
// password is empty); the program's salt is a build setting.
QString passwordDigest(const QByteArray& passwordBytes, const QByteArray& salt);

// The password's bytes in code page 936 (GB18030 agrees with GBK on every GBK character).
QByteArray codePage936Bytes(const QString& text);

} // namespace jnh::access
