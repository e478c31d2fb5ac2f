#include "core/userfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// Where a save lands: through a link to an ordinary file, as the user set
// it up; nothing when the path holds something a rename must not replace
// (a folder, a pipe, a device, or a link to one).
QString save_target(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return path; // a new file, or a link to nothing, which it replaces
    if (!info.isFile())
        return {};
    return info.isSymLink() ? info.canonicalFilePath() : path;
}

#if defined(Q_OS_UNIX)

bool write_whole(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The checks QSaveFile leaves out: its buffered bytes go out at commit,
// and a failure there (a full disk) went unnoticed, so an empty or cut file
// replaced the user's. Here every write, the sync and the close are
// checked before the rename.
bool write_and_rename(const QString &target, const QByteArray &bytes, FileReaders readers)
{
    const QByteArray final_name = QFile::encodeName(target);
    struct stat old_file {};
    const bool had_old = ::stat(final_name.constData(), &old_file) == 0;
    // The temporary file has its final mode from its creation on, so the
    // user's data is never readable by others, not even for a moment.
    mode_t mode = PRIVATE_FILE_MODE;
    if (readers == FileReaders::AsChosen)
        mode = had_old ? (old_file.st_mode & 07777) : 0666;
    // open() applies the umask: right for a new file the user chose, not
    // for the modes that must be exact.
    const bool exact_mode = readers == FileReaders::UserOnly || had_old;

    QByteArray temp_name;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp_name = final_name + ".tmp-"
                  + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temp_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = write_whole(fd, bytes.constData(), bytes.size());
    if (ok && exact_mode)
        ok = ::fchmod(fd, mode) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temp_name.constData(), final_name.constData()) == 0;
    if (!ok) {
        ::unlink(temp_name.constData());
        return false;
    }
    // The rename itself on disk; a folder that cannot be synced loses
    // nothing that is already safe.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

#else

bool write_and_rename(const QString &target, const QByteArray &bytes, FileReaders)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // flush() reports the buffered write's failure, which commit() does not.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#endif

} // namespace

bool write_file_atomically(const QString &path, const QByteArray &bytes, FileReaders readers)
{
    const QString target = save_target(path);
    return !target.isEmpty() && write_and_rename(target, bytes, readers);
}

#if defined(Q_OS_UNIX)

UserFileRead read_user_file(const QString &path, qint64 max_bytes)
{
    using Status = UserFileRead::Status;
    UserFileRead result;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a pipe in the file's place gives no hang at open;
    // the type is then checked on what was opened, not on the name, which
    // could change in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT ? Status::Missing : Status::Inaccessible;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        result.status = Status::ReadFailed;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // A folder may hold anything of the user's: it is left where it
        // is, as a file that cannot be opened would be.
        result.status = S_ISDIR(info.st_mode) ? Status::Inaccessible : Status::NotRegular;
        return result;
    }
    if (info.st_size > max_bytes) {
        ::close(fd);
        result.status = Status::TooLarge;
        return result;
    }
    // The size may change while reading; never take more than the limit.
    QByteArray bytes;
    bytes.resize(qsizetype(info.st_size) + 1);
    qint64 got = 0;
    result.status = Status::Read;
    for (;;) {
        if (got == bytes.size()) {
            if (got > max_bytes) {
                result.status = Status::TooLarge;
                break;
            }
            bytes.resize(qsizetype(std::min<qint64>(max_bytes + 1, got * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = Status::ReadFailed;
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (result.status == Status::Read) {
        bytes.truncate(qsizetype(got));
        result.bytes = std::move(bytes);
    }
    return result;
}

#else

UserFileRead read_user_file(const QString &path, qint64 max_bytes)
{
    using Status = UserFileRead::Status;
    UserFileRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = Status::Missing;
        return result;
    }
    if (!info.isFile()) {
        result.status = info.isDir() ? Status::Inaccessible : Status::NotRegular;
        return result;
    }
    if (info.size() > max_bytes) {
        result.status = Status::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = Status::Inaccessible;
        return result;
    }
    QByteArray bytes = file.read(max_bytes + 1);
    if (file.error() != QFileDevice::NoError)
        result.status = Status::ReadFailed;
    else if (bytes.size() > max_bytes)
        result.status = Status::TooLarge;
    else {
        result.status = Status::Read;
        result.bytes = std::move(bytes);
    }
    return result;
}

#endif

QString set_aside_unreadable_file(const QString &path)
{
    // An earlier copy may be the only one of the user's data left, so it is
    // never replaced. The names are bounded: that many damaged files in a
    // row means something else is wrong, and the file then stays in place.
    const QString first = path + QStringLiteral(".bad");
    for (int copy = 0; copy < MAX_SET_ASIDE_COPIES; ++copy) {
        const QString aside = copy == 0 ? first : first + QLatin1Char('.') + QString::number(copy);
        const QFileInfo taken(aside);
        // A link that points nowhere still holds its name.
        if (taken.exists() || taken.isSymLink())
            continue;
        return QFile::rename(path, aside) ? aside : QString();
    }
    return {};
}

const char *platform_line_end()
{
#if defined(Q_OS_WIN)
    return "\r\n";
#else
    return "\n";
#endif
}

} // namespace quorvel
