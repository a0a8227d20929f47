#include "support/TempFolder.h"

#include <jnh/BuildSettings.h>

#include <QFile>

#include <stdexcept>

namespace jnh::test {

TempFolder::TempFolder()
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
}

QString TempFolder::path(const QString& name) const
{
    return dir_.filePath(name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray testKey()
{
    return QByteArray(build::kDatabaseKey);
}

} // namespace jnh::test
