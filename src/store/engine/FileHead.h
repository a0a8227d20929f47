#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace jnh::store {

// The first `size` bytes of a regular file (fewer when it is shorter); nothing for a path that is
// no regular file. A named pipe or a device is never read: it could block for ever.
std::optional<QByteArray> regularFileHead(const QString& path, qint64 size);

} // namespace jnh::store
