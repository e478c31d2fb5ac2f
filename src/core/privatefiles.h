// Who may read what the program keeps. On a machine shared with other
// users the addresses in the history, the bookmarks and the settings are
// the user's business alone, whatever the umask or an older version left
// behind: the data folder is the user's only (set so at every start), and
// every file the program writes into it is readable by the user only.
// The modes are decided here and nowhere else.
#pragma once

#include <QString>

namespace quorvel {

inline constexpr int PRIVATE_FOLDER_MODE = 0700;
inline constexpr int PRIVATE_FILE_MODE = 0600;

// Who may read a file the program writes.
enum class FileReaders {
    UserOnly, // the user's data: PRIVATE_FILE_MODE, also over an older file readable by others
    AsChosen, // a file the user saves where they chose (a PDF): the old file's mode, or the umask's
};

// Creates `path` with any missing parents (those with the usual mode), or
// takes the existing folder, and makes it the user's only: the folder gets
// PRIVATE_FOLDER_MODE and every ordinary file directly in it (not through
// a link) PRIVATE_FILE_MODE. False only when the folder does not exist
// afterwards; a mode that cannot be set (someone else's folder) leaves the
// folder as it is, which is_private_folder then tells.
bool make_private_folder(const QString &path);

// Whether `path` (after following links) is a folder owned by this user
// that nobody else may enter or write: a place where a file cannot be
// planted or replaced by another user.
bool is_private_folder(const QString &path);

} // namespace quorvel
