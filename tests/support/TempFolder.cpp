/*
 * Gives tests scratch files, paths they cannot write to, and whole-file reading and writing.
 * ReadOnlyPath takes write access away in its constructor and gives it back in its destructor, so
 * it must end before the folder around it is removed.
 */
#include "support/TempFolder.h"

#include <jnh/BuildSettings.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

#include <unistd.h>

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

ReadOnlyPath::ReadOnlyPath(QString path) : path_(std::move(path))
{
    if (::geteuid() != 0) {
        const bool folder = QFileInfo(path_).isDir();
        // A folder keeps its execute bit, without which the files in it could not be reached.
        holds_ = QFile::setPermissions(path_, folder ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::ReadOwner);
        return;
    }
    immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    holds_ = immutable_;
}

ReadOnlyPath::~ReadOnlyPath()
{
    if (immutable_)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    else if (holds_)
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as a file with no bytes.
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

const store::FileKey& testKey()
{
    static const store::FileKey key(QByteArray(build::kDatabaseKey), store::FileKey::kProgramKeyIterations);
    return key;
}

} // namespace jnh::test
