// The browsing history and the bookmarks as two JSON files in the data
// folder, always written whole, in one fixed layout that keeps the member
// order of records read from the file. The six functions below answer from
// the files' in-memory copies (RecordStore, which defines them).
//
// A user's records are never lost to a fault of ours: saves replace the file
// through a temporary file and a rename, and a file that cannot be understood
// is moved aside as "<name>.bad" instead of being overwritten. Both are
// reported through RecordFileEvents so the window can tell the user.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace quorvel {

// One record per element, kept exactly as read: a record that is not an
// object (hand-edited file) is carried along by every save and ignored by
// everything that looks records up. A hand-made number that would not be
// written back with the same digits ("1e2", an integer beyond 64 bits) is
// held as its text in a binary value, so a save writes it as it was read.
using RecordList = std::vector<nlohmann::ordered_json>;

// The saving functions return false when the file was not written (the
// user has been told why through RecordFileEvents), so callers never
// report a change that did not happen. _add_bookmark returns true when the
// address is already there.
RecordList _load_history();
bool _save_history(const RecordList &entries);
bool _add_history_entry(const QString &url, const QString &title);

RecordList _load_bookmarks();
bool _save_bookmarks(const RecordList &bookmarks);
bool _add_bookmark(const QString &url, const QString &title);

// Years of history are a few hundred MB at most; a larger file was not
// written by the program, and reading it would only swamp the memory.
inline constexpr qint64 MAX_RECORD_FILE_BYTES = 512LL * 1024 * 1024;

// The file-level operations behind the six functions above, for any path.
// load_record_file returns an empty list for a missing or unreadable file;
// save_record_file returns false when nothing was written. Both first wait
// for the writes queued for that path.
// load_record_file returns an empty list for a missing or unreadable file
// (one that is no ordinary file, or larger than MAX_RECORD_FILE_BYTES, or
// nested deeper than MAX_JSON_DEPTH, is set aside as damaged);
// save_record_file returns false when nothing was written.
RecordList load_record_file(const QString &path);
bool save_record_file(const QString &path, const RecordList &records);

// Refuses, silently and until the program ends, every later save of the
// history and bookmark files at their present paths. A profile reset calls
// it before deleting them, so a visit still waiting for its timer, or any
// other late save, cannot bring a file back between the reset and the end
// of the program.
void stop_saving_record_files();

// True while the file at `path` is there but could be neither read nor moved
// aside, so every save to it is refused.
bool record_file_blocked(const QString &path);

// The files' layout: two-space indentation, raw UTF-8, only the escapes JSON
// requires, the given line end, no final line end, "[]" for an empty list.
QByteArray serialize_records(const RecordList &records, const char *line_end);

// Local wall-clock time as YYYY-MM-DDTHH:MM:SS, followed by ".ffffff" unless
// the microseconds are 0. Takes seconds since the epoch and microseconds.
QString format_record_time(std::int64_t seconds, int microseconds);
// The current local time in that form, to the microsecond.
QString current_record_time();

// A record's "url" / "title" as text: the member's string value, or an empty
// string when the record is no object or the member is missing or no string.
QString record_url(const nlohmann::ordered_json &record);
QString record_title(const nlohmann::ordered_json &record);

// True when the record is an object whose "url" is exactly `url`. A record
// without a "url" string matches no address.
bool record_has_url(const nlohmann::ordered_json &record, const QString &url);

} // namespace quorvel
