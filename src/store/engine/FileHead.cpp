#include "store/engine/FileHead.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jnh::store {

std::optional<QByteArray> regularFileHead(const QString& path, qint64 size)
{
    // Opened without blocking, so that a FIFO's open returns at once, and its type checked on what
    // was opened, so that nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray head(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, head.data() + done, std::size_t(size - done));
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    head.truncate(done);
    return head;
}

} // namespace jnh::store
