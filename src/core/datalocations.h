// Where the program keeps its files: the shipped images beside the
// executable (BUNDLE_DIR) and the user's data folder (DATA_DIR), with the
// paths derived from them. Fixed once at start-up, before anything reads
// them, and read-only for everyone else.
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

// The locations fixed by the latest init_data_locations (all empty before).
const DataLocations &data_locations();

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

// Fixes every location from the environment and creates DATA_DIR with its
// parents, the user's only (privatefiles.h). Returns false when the data
// folder cannot be created.
bool init_data_locations(const QString &bundle_dir);

} // namespace quorvel
