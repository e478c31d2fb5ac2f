// Where the program keeps its files: the shipped images beside the
// executable (BUNDLE_DIR) and the user's data folder (DATA_DIR), with the
// paths derived from them. Fixed once, before anything else runs.
#pragma once

#include <QString>

extern QString BUNDLE_DIR;
extern QString DATA_DIR;
extern QString SETTINGS_PATH;
extern QString HISTORY_PATH;
extern QString BOOKMARKS_PATH;
extern QString EASYLIST_PATH;
extern QString LOGO_PATH;
extern QString APP_ICON_PATH;
extern QString PROFILE_STORAGE_PATH;
extern QString PROFILE_CACHE_PATH;

enum class Platform { Windows, MacOS, OtherUnix };

// The data folder for a platform, from the environment values and the home
// folder; a pure function so every platform's rule can be tested anywhere.
QString data_dir_for(Platform platform, const QString &appdata,
                     const QString &xdg_data_home, const QString &home);

Platform current_platform();

// The folder holding the running executable (the packaged form installs the
// images beside it too).
QString executable_dir(const char *argv0);

// Fixes every location and creates DATA_DIR with its parents. Returns false
// when the data folder cannot be created.
bool init_data_locations(const QString &bundle_dir);
