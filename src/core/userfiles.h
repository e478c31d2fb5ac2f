// Safe handling of the files that hold a user's data: every write goes to a
// temporary file in the same folder and is renamed over the old one only
// once every byte of it is known to be on disk, so a crash or a full disk
// mid-save leaves the old file whole; a file that cannot be understood is
// moved aside, never overwritten; and a file is read only when it is an
// ordinary file of a sane size, so a pipe, a device or a runaway file in
// its place cannot hang or swamp the program.
#pragma once

#include "core/privatefiles.h"

#include <QByteArray>
#include <QString>

namespace quorvel {

// False, with the old file (if any) left byte for byte and no temporary
// file left behind, when any write, the flush to disk or the rename failed,
// or when `path` is something other than an ordinary file (after following
// links) that a rename would replace. The new file is the user's only
// unless `readers` says the user chose where it goes.
bool write_file_atomically(const QString &path, const QByteArray &bytes,
                           FileReaders readers = FileReaders::UserOnly);

struct UserFileRead
{
    enum class Status {
        Read,         // `bytes` holds the whole file
        Missing,      // nothing at the path (a dangling link included)
        Inaccessible, // there, but could not be opened (permissions, a lock), or a folder
        NotRegular,   // a pipe, a device, a socket: nothing a user's data is kept in
        TooLarge,     // more than the limit: not a file the program wrote
        ReadFailed,   // opened, but reading it failed part-way
    };
    Status status = Status::Missing;
    QByteArray bytes;
};

// Reads the whole of `path` when it is an ordinary file (after following
// links) of at most `max_bytes`. Never blocks on a pipe nor reads more than
// `max_bytes` + 1 bytes, whatever the file claims or does.
UserFileRead read_user_file(const QString &path, qint64 max_bytes);

// Moves `path` to the first free name of `path` + ".bad", `path` + ".bad.1",
// `path` + ".bad.2", ... (at most MAX_SET_ASIDE_COPIES names), never onto
// anything already there. Returns the new path, or an empty string when
// the move failed or every name is taken.
inline constexpr int MAX_SET_ASIDE_COPIES = 100;
QString set_aside_unreadable_file(const QString &path);

// The platform's text line end: CR LF on Windows, LF elsewhere.
const char *platform_line_end();

} // namespace quorvel
