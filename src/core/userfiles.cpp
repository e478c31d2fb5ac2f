#include "core/userfiles.h"

#include <QFile>
#include <QSaveFile>

namespace quorvel {

bool write_file_atomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString set_aside_unreadable_file(const QString &path)
{
    const QString aside = path + QStringLiteral(".bad");
    if (QFile::exists(aside) && !QFile::remove(aside))
        return {};
    return QFile::rename(path, aside) ? aside : QString();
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
