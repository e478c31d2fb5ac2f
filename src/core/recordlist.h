// The form of the JSON list files in the data folder (history, bookmarks,
// the sites allowed ads): one array, always written whole, in one fixed
// layout that keeps the member order of records read from the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel {

// One record per element, kept exactly as read: a record that is not an
// object (hand-edited file) is carried along by every save and ignored by
// everything that looks records up. A hand-made number that would not be
// written back with the same digits ("1e2", an integer beyond 64 bits) is
// held as its text in a binary value, so a save writes it as it was read.
using RecordList = std::vector<nlohmann::ordered_json>;

// Years of history are a few hundred MB at most; a larger file was not
// written by the program, and reading it would only swamp the memory.
inline constexpr qint64 MAX_RECORD_FILE_BYTES = 512LL * 1024 * 1024;

// Nothing when the bytes are no valid JSON (invalid UTF-8 inside strings and
// trailing garbage included) or nest deeper than MAX_JSON_DEPTH, which also
// bounds the writer's recursion. Never throws.
std::optional<nlohmann::ordered_json> parse_record_file(const QByteArray &bytes);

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
