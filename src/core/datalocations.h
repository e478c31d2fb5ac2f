// Where the program keeps its files: the shipped images beside the
// executable (BUNDLE_DIR) and the user's data folder (DATA_DIR), with the
// paths derived from them. Found once at start-up and handed down with the
// profile's context.
#pragma once

#include <QString>

namespace quorvel {

struct DataLocations
{
    QString BUNDLE_DIR;
    QString DATA_DIR;
    QString SETTINGS_PATH;
    QString HISTORY_PATH;
    QString BOOKMARKS_PATH;
    QString ADBLOCK_ALLOWLIST_PATH;
    QString EASYLIST_PATH;
    QString LOGO_PATH;
    QString APP_ICON_PATH;
    QString PROFILE_STORAGE_PATH;
    QString PROFILE_CACHE_PATH;
};

// Every path derived from a bundle folder and a data folder.
DataLocations data_locations_for(const QString &bundle_dir, const QString &data_dir);

enum class Platform { Windows, MacOS, OtherUnix };

// The data folder for a platform, from the environment values and the home
// folder; a pure function so every platform's rule can be tested anywhere.
QString data_dir_for(Platform platform, const QString &appdata,
                     const QString &xdg_data_home, const QString &home);

Platform current_platform();

// The folder holding the running executable (the packaged form installs the
// images beside it too).
QString executable_dir(const char *argv0);

// Every location, the data folder found from the environment (APPDATA,
// XDG_DATA_HOME, the home folder).
DataLocations data_locations_from_environment(const QString &bundle_dir);

} // namespace quorvel
