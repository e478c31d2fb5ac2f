/*
 * Fixes the program's file locations in global strings that init_data_locations() fills once:
 * BUNDLE_DIR as given, DATA_DIR by the platform rule in data_dir_for() applied to the environment,
 * and every other path joined under one of the two. executable_dir() supplies the bundle folder,
 * and data_dir_for() stays apart from the environment so its rules take plain arguments.
 */
#include "app/datalocations.h"

#include <QDir>
#include <QFileInfo>

QString BUNDLE_DIR;
QString DATA_DIR;
QString SETTINGS_PATH;
QString HISTORY_PATH;
QString BOOKMARKS_PATH;
QString EASYLIST_PATH;
QString LOGO_PATH;
QString APP_ICON_PATH;
QString PROFILE_STORAGE_PATH;
QString PROFILE_CACHE_PATH;

namespace {
QString join(const QString &base, std::initializer_list<const char *> parts)
{
    // cleanPath collapses doubled separators and "." or ".." parts, so a base of "/home/u/" with
    // part "Quorvel" gives "/home/u/Quorvel", not "/home/u//Quorvel".
    QString path = base;
    for (const char *part : parts)
        path += QLatin1Char('/') + QLatin1String(part);
    return QDir::cleanPath(path);
}
} // namespace

QString data_dir_for(Platform platform, const QString &appdata,
                     const QString &xdg_data_home, const QString &home)
{
    switch (platform) {
    case Platform::Windows:
        // An APPDATA that is set but empty still counts as set.
        return join(appdata.isNull() ? home : appdata, {"Quorvel"});
    case Platform::MacOS:
        return join(home, {"Library", "Application Support", "Quorvel"});
    case Platform::OtherUnix:
        break;
    }
    // An XDG_DATA_HOME that is unset or set but empty falls back to the home folder, unlike
    // APPDATA above.
    if (xdg_data_home.isEmpty())
        return join(home, {".local", "share", "Quorvel"});
    return join(xdg_data_home, {"Quorvel"});
}

Platform current_platform()
{
#if defined(Q_OS_WIN)
    return Platform::Windows;
#elif defined(Q_OS_MACOS)
    return Platform::MacOS;
#else
    return Platform::OtherUnix;
#endif
}

QString executable_dir(const char *argv0)
{
#if defined(Q_OS_LINUX)
    // The link is resolved to the executable's real file, so starting through a symbolic link or a
    // PATH lookup still finds the images installed beside it.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    // A bare name such as "quorvel" resolves against the current folder.
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

bool init_data_locations(const QString &bundle_dir)
{
    BUNDLE_DIR = bundle_dir;
    // An unset variable gives a null QString, which data_dir_for() tells apart from a set but
    // empty one.
    const auto env = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
    };
    DATA_DIR = data_dir_for(current_platform(), env("APPDATA"), env("XDG_DATA_HOME"),
                            QDir::homePath());
    SETTINGS_PATH = join(DATA_DIR, {"settings.json"});
    HISTORY_PATH = join(DATA_DIR, {"history.json"});
    BOOKMARKS_PATH = join(DATA_DIR, {"bookmarks.json"});
    EASYLIST_PATH = join(DATA_DIR, {"easylist.txt"});
    PROFILE_STORAGE_PATH = join(DATA_DIR, {"browser_data"});
    PROFILE_CACHE_PATH = join(DATA_DIR, {"browser_cache"});
    LOGO_PATH = join(BUNDLE_DIR, {"assets", "ui", "quorvel_logo.png"});
    APP_ICON_PATH = join(BUNDLE_DIR, {"assets", "ui", "quorvel_appicon.png"});
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(DATA_DIR);
}
