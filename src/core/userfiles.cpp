#include "core/userfiles.h"

#include <QFile>
#include <QFileInfo>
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
