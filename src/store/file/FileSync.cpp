/*
 * Puts errno values into words for the user and forces a file or a folder's entries onto the disk;
 * flushToDisk leaves the cause of a failure in errno, where systemErrorText can take it up.
 */
#include "store/file/FileSync.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace jnh::store {

QString systemErrorText(int error)
{
    // In Chinese whatever the desktop's language, as the program's own messages are.
    switch (error) {
    case EEXIST:
        return QStringLiteral("已经有同名的文件或链接");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EROFS:
        return QStringLiteral("所在的磁盘是只读的");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case ELOOP:
        return QStringLiteral("链接太多层（也许链接指回自己）");
    case EIO:
        return QStringLiteral("读写磁盘出错");
    case EBUSY:
        return QStringLiteral("文件正被占用");
    case EXDEV:
        return QStringLiteral("不能跨磁盘改名");
    // An errno without a text of its own gets the C library's, which may be in another language.
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool flushToDisk(const QString& path, bool folder)
{
    // O_DIRECTORY makes a path that is no folder fail with ENOTDIR instead of being flushed as a
    // file.
    const int fd = ::open(QFile::encodeName(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    // close may overwrite errno, so the value fsync left is saved before it and put back after.
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
}

} // namespace jnh::store
