#include "core/privatefiles.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

#if defined(Q_OS_UNIX)

namespace {

// The files directly in the folder, looked at through the folder's own
// descriptor and never through a link, so a link the user set up to a
// file elsewhere keeps that file's mode.
void make_files_private(int folder)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        struct stat info {};
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()
            || (info.st_mode & 07777) == PRIVATE_FILE_MODE)
            continue;
        ::fchmodat(folder, entry->d_name, PRIVATE_FILE_MODE, 0);
    }
    ::closedir(entries);
}

} // namespace

bool make_private_folder(const QString &path)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    // The last folder is made private from its first moment; its parents
    // (~/.local/share, say) are shared places of the user's and keep the
    // usual mode.
    const QString parent = QDir::cleanPath(path + QStringLiteral("/.."));
    if (!QDir().mkpath(parent))
        return false;
    if (::mkdir(name.constData(), PRIVATE_FOLDER_MODE) != 0 && errno != EEXIST)
        return false;
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    if (::fstat(folder, &info) == 0 && info.st_uid == ::getuid()) {
        if ((info.st_mode & 07777) != PRIVATE_FOLDER_MODE)
            ::fchmod(folder, PRIVATE_FOLDER_MODE);
        make_files_private(folder);
    }
    ::close(folder);
    return true;
}

bool is_private_folder(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

#else

// Elsewhere the user's profile folders are the user's by their access
// lists already.
bool make_private_folder(const QString &path)
{
    return QDir().mkpath(path);
}

bool is_private_folder(const QString &path)
{
    return QDir(path).exists();
}

#endif

} // namespace quorvel
