#include "fulldisk.h"

#include <QFile>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
// Once per process: a private copy of the mount table, so the test's
// mounts are seen by nothing else on the machine and vanish with it.
QString enter_private_mounts()
{
    // The static lambda runs once, on the first call, and later calls get its stored result; an
    // empty string means the process now has private mounts.
    static const QString failure = [] {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to mount a small file system");
        // unshare gives the calling thread its own copy of the mount table.
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("unshare(CLONE_NEWNS) failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        // Marking / and everything below it private stops later mounts from propagating back to
        // the original namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("making the mounts private failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return failure;
}
#endif

} // namespace

FullDisk::FullDisk(const QString &folder, qint64 bytes)
    : _folder(folder), _filler(folder + QStringLiteral("/.filler"))
{
#if defined(Q_OS_LINUX)
    _why = enter_private_mounts();
    if (!_why.isEmpty())
        return;
    // tmpfs takes its size limit in bytes; for example 1048576 gives the option "size=1048576".
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        _why = QStringLiteral("mounting a tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // _mounted is set only once the mount has succeeded, so isValid() and the destructor both
    // depend on it.
    _mounted = true;
#else
    Q_UNUSED(bytes);
    _why = QStringLiteral("a full disk is made with Linux mounts");
#endif
}

FullDisk::~FullDisk()
{
#if defined(Q_OS_LINUX)
    if (_mounted)
        ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
#endif
}

bool FullDisk::fill()
{
#if defined(Q_OS_LINUX)
    const int fd = ::open(QFile::encodeName(_filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large steps first, then single bytes, till not one more fits.
    static const char zeros[65536] = {};
    bool full = false;
    // Halves the write size from 65536 down to 1, which is 17 sizes. Each size is written until
    // ENOSPC, so the leftover space is taken as well.
    for (std::size_t step = sizeof zeros; step >= 1 && !full; step /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, zeros, step);
            if (n < 0) {
                // Only ENOSPC on a one-byte write proves the disk is full; any other error sets
                // step to 0 and ends both loops with false.
                full = errno == ENOSPC && step == 1;
                if (errno != ENOSPC)
                    step = 0;
                break;
            }
        }
        if (step == 0)
            break;
    }
    ::close(fd);
    return full;
#else
    return false;
#endif
}

void FullDisk::release()
{
    // Only the filler file is removed, so the tmpfs stays mounted and other files on it remain.
    QFile::remove(_filler);
}
