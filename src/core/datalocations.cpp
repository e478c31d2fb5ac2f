/*
 * Works out where the program's files live. data_dir_for picks the data folder from the platform,
 * the environment values it is given and the home folder. data_locations_for then derives each
 * file path from that folder and the bundle folder. data_locations_from_environment reads the real
 * environment and feeds both in turn.
 */
#include "core/datalocations.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

namespace {

// Each part is appended after a slash, and cleanPath then folds doubled slashes and dot segments:
// join("/home/a/", {"x"}) builds "/home/a//x" and returns "/home/a/x".
QString join(const QString &base, std::initializer_list<const char *> parts)
{
    QString path = base;
    for (const char *part : parts)
        path += QLatin1Char('/') + QLatin1String(part);
    return QDir::cleanPath(path);
}
} // namespace

QString data_dir_for(Platform platform, const QString &appdata,
                     const QString &xdg_data_home, const QString &home)
{
    // Windows and macOS return from inside the switch; OtherUnix breaks out to the XDG rule below.
    switch (platform) {
    case Platform::Windows:
        // An empty APPDATA would put the folder at the root of the drive.
        return join(appdata.isEmpty() ? home : appdata, {"Quorvel"});
    case Platform::MacOS:
        return join(home, {"Library", "Application Support", "Quorvel"});
    case Platform::OtherUnix:
        break;
    }
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, the default the XDG rule
    // gives.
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

// On Linux, /proc/self/exe resolved with canonicalFilePath names the running binary even when
// argv0 is a bare name found on PATH or a symlink. Elsewhere, or without /proc, argv0's folder is
// taken relative to the current directory.
QString executable_dir(const char *argv0)
{
#if defined(Q_OS_LINUX)
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
#endif
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

DataLocations data_locations_for(const QString &bundle_dir, const QString &data_dir)
{
    DataLocations locations;
    locations.BUNDLE_DIR = bundle_dir;
    locations.DATA_DIR = data_dir;
    locations.SETTINGS_PATH = join(data_dir, {"settings.json"});
    locations.HISTORY_PATH = join(data_dir, {"history.json"});
    locations.BOOKMARKS_PATH = join(data_dir, {"bookmarks.json"});
    locations.ADBLOCK_ALLOWLIST_PATH = join(data_dir, {"adblock_allowlist.json"});
    locations.EASYLIST_PATH = join(data_dir, {"easylist.txt"});
    locations.PROFILE_STORAGE_PATH = join(data_dir, {"browser_data"});
    locations.PROFILE_CACHE_PATH = join(data_dir, {"browser_cache"});
    locations.LOGO_PATH = join(bundle_dir, {"assets", "ui", "quorvel_logo.png"});
    locations.APP_ICON_PATH = join(bundle_dir, {"assets", "ui", "quorvel_appicon.png"});
    return locations;
}

DataLocations data_locations_from_environment(const QString &bundle_dir)
{
    // An unset variable reads as empty, which data_dir_for treats as missing.
    const auto env = [](const char *name) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString();
    };
    return data_locations_for(bundle_dir, data_dir_for(current_platform(), env("APPDATA"),
                                                       env("XDG_DATA_HOME"), QDir::homePath()));
}

} // namespace quorvel
