// The settings record and its file: read once at start, written whole by
// the settings dialog's callers, pure ASCII with two-space indentation.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvel {

// One JSON object; member order is the order the file is written in.
using Settings = nlohmann::ordered_json;

struct SettingsRead
{
    // The record, or nothing when there is no file or it could not be understood.
    std::optional<Settings> record;
    // Where a file that was not a JSON object was moved; empty otherwise.
    QString set_aside_path;
};

// A settings file is a few hundred bytes; anything past this was not
// written by the program.
inline constexpr qint64 MAX_SETTINGS_FILE_BYTES = 1024 * 1024;

// Reads the settings file at `path` (SETTINGS_PATH). A file that is not valid JSON, or whose top level is
// not an object, or that is no ordinary file (a pipe, a device) or larger
// than MAX_SETTINGS_FILE_BYTES, is moved aside to "settings.json.bad" so it
// is never lost nor overwritten, and reads as absent.
SettingsRead load_settings(const QString &path);

// The record in a settings file's bytes: nothing when they are not valid
// JSON, nest deeper than MAX_JSON_DEPTH or their top level is not an
// object. Never throws.
std::optional<Settings> parse_settings(const QByteArray &bytes);

// Replaces the settings file at `path` atomically. Returns false when it
// could not be written.
bool save_settings(const QString &path, const Settings &settings);

// The exact bytes of the settings file for a record.
QByteArray format_settings(const Settings &settings, const char *line_end);

// Complete: an object holding "search_engine" and "experience" as texts (a
// value of another type counts as missing).
bool is_complete_settings(const Settings &settings);

// The values start-up takes from a complete record, with the defaults of
// missing (or wrongly typed) keys applied.
struct SettingsValues
{
    QString search_engine;
    QString experience;
    bool disable_ai = false;
    bool block_promos = false;
    bool enable_adblock = false;
    bool enable_history = false;
    bool save_cookies = false;
    QString custom_url; // null when missing
};

SettingsValues settings_values(const Settings &settings);

// Reads a text member, or a null QString when missing or not a text.
QString settings_text(const Settings &settings, const char *key);
// Reads a boolean member, or false when missing or not a boolean.
bool settings_flag(const Settings &settings, const char *key);

} // namespace quorvel
