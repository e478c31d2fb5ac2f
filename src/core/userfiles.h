// Safe handling of the files that hold a user's data: every write goes to a
// temporary file in the same folder and is renamed over the old one, so a
// crash mid-save leaves the old file or the new one, never half of either;
// a file that cannot be understood is moved aside, never overwritten.
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel {

bool write_file_atomically(const QString &path, const QByteArray &bytes);

// Moves `path` to the first free name of `path` + ".bad", `path` + ".bad.1",
// `path` + ".bad.2", ... (at most MAX_SET_ASIDE_COPIES names), never onto
// anything already there. Returns the new path, or an empty string when
// the move failed or every name is taken.
inline constexpr int MAX_SET_ASIDE_COPIES = 100;
QString set_aside_unreadable_file(const QString &path);

// The platform's text line end: CR LF on Windows, LF elsewhere.
const char *platform_line_end();

} // namespace quorvel
