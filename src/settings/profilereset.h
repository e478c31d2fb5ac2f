// Resetting a profile: its settings, history, bookmarks and sites allowed
// ads deleted, and the web engine's folders (cookies, cache) removed. The
// dialog asks; this does it.
#pragma once

#include "core/datalocations.h"

#include <QStringList>

namespace quorvel {

class RecordFiles;

class ProfileReset final
{
public:
    // `files` reads and saves the profile's list files; it must outlive
    // this.
    ProfileReset(const DataLocations &locations, RecordFiles &files);
    // Removes the engine's folders of a reset profile once more: the web
    // engine keeps its profile open until the process ends and writes to
    // them again after they were removed (visited links, session storage,
    // cookies held in memory). The owner lets this go after the engine has
    // shut down.
    ~ProfileReset();
    ProfileReset(const ProfileReset &) = delete;
    ProfileReset &operator=(const ProfileReset &) = delete;

    // Deletes the files and folders; returns the files that are still
    // there (a folder that cannot be removed whole keeps what is left).
    // Nothing writes the history or bookmarks again afterwards.
    QStringList reset();

private:
    const DataLocations _locations;
    RecordFiles &_files;
    QStringList _folders_to_remove_again;
};

} // namespace quorvel
