#include "settings/profilereset.h"

#include "core/recordfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel {

ProfileReset::ProfileReset(const DataLocations &locations, RecordFiles &files)
    : _locations(locations), _files(files)
{
}

ProfileReset::~ProfileReset()
{
    for (const QString &folder : _folders_to_remove_again)
        QDir(folder).removeRecursively();
}

QStringList ProfileReset::reset()
{
    // Nothing may write the history or bookmarks again before the program
    // ends (a visit recorded half a second after a page changed, say).
    _files.stop_saving({_locations.HISTORY_PATH, _locations.BOOKMARKS_PATH});

    // A file that stays would bring the old profile back at the next start,
    // so the user must hear which ones could not go.
    QStringList kept;
    for (const QString &path : {_locations.SETTINGS_PATH, _locations.HISTORY_PATH,
                                _locations.BOOKMARKS_PATH, _locations.ADBLOCK_ALLOWLIST_PATH}) {
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
            kept.append(QDir::toNativeSeparators(path));
    }
    // Whatever cannot be removed of the web engine's folders stays.
    for (const QString &folder : {_locations.PROFILE_CACHE_PATH, _locations.PROFILE_STORAGE_PATH}) {
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
        if (!_folders_to_remove_again.contains(folder))
            _folders_to_remove_again.append(folder);
    }
    return kept;
}

} // namespace quorvel
