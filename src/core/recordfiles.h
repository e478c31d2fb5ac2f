// Reading and saving the JSON list files of one profile (recordlist.h).
// A user's records are never lost to a fault of ours: saves replace the
// file through a temporary file and a rename, and a file that cannot be
// understood is moved aside as "<name>.bad" instead of being overwritten.
// Both are reported to the profile's FileProblems. Used from the GUI thread
// and the record writer's thread alike.
#pragma once

#include "core/recordlist.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace quorvel {

class FileProblems;

class RecordFiles final
{
public:
    explicit RecordFiles(FileProblems &problems) : _problems(problems) {}
    RecordFiles(const RecordFiles &) = delete;
    RecordFiles &operator=(const RecordFiles &) = delete;

    // An empty list for a missing or unreadable file (one that is no
    // ordinary file, or larger than MAX_RECORD_FILE_BYTES, or nested deeper
    // than MAX_JSON_DEPTH, is set aside as damaged).
    RecordList load(const QString &path);
    // False when nothing was written (the user has been told why, unless
    // saving to `path` was stopped).
    bool save(const QString &path, const RecordList &records);

    // True while the file at `path` is there but could be neither read nor
    // moved aside, so every save to it is refused.
    bool blocked(const QString &path) const;

    // Refuses, silently and from now on, every later save to `paths`, and
    // returns once a save to one of them that is under way has ended. A
    // profile reset calls it before deleting the files, so a visit still
    // waiting for its timer, or any other late save, cannot bring a file
    // back.
    void stop_saving(const QStringList &paths);

private:
    void _block(const QString &path);

    FileProblems &_problems;
    // Guards the sets below; recursive because a load that meets trouble
    // blocks the path while it holds the lock.
    mutable std::recursive_mutex _mutex;
    std::condition_variable_any _save_ended;
    // Files that exist but could neither be understood nor moved aside.
    // Saving over them would destroy what the user had, so saves to them
    // are refused until a later load finds the file readable, gone, or
    // movable.
    QSet<QString> _blocked;
    QSet<QString> _stopped;
    QSet<QString> _saving;
};

} // namespace quorvel
