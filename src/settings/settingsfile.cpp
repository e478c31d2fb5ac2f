/*
 * Reads, parses, formats and writes the settings file, and reads typed members from a record with
 * fallbacks. load_settings reads through read_user_file with a size cap and parses the bytes with
 * parse_settings. A file that exists but cannot yield an object is moved aside, while a failure
 * that may pass leaves the file in place. format_settings produces the bytes that save_settings
 * writes atomically. settings_text and settings_flag are the lookups that settings_values and the
 * dialog share.
 */
#include "settings/settingsfile.h"

#include "core/jsondepthlimit.h"
#include "core/userfiles.h"

namespace quorvel {

SettingsRead load_settings(const QString &path)
{
    using Status = UserFileRead::Status;
    SettingsRead result;
    const UserFileRead read = read_user_file(path, MAX_SETTINGS_FILE_BYTES);
    switch (read.status) {
    case Status::Missing:
        // No file: no record and no set-aside path.
        return result;
    case Status::Inaccessible:
    case Status::ReadFailed:
        // Perhaps only for the moment (permissions, a lock): leave it where
        // it is, treat as absent.
        return result;
    case Status::NotRegular:
    case Status::TooLarge:
        break; // never a settings file: set aside below
    case Status::Read:
        result.record = parse_settings(read.bytes);
        break;
    }
    // Reached for a non-regular file, an oversized file, or bytes that did not parse into an
    // object; the path the file was moved to is reported to the caller.
    if (!result.record)
        result.set_aside_path = set_aside_unreadable_file(path);
    return result;
}

std::optional<Settings> parse_settings(const QByteArray &bytes)
{
    Settings parsed;
    // The depth-limited parser runs without exceptions, so malformed or too-deep input ends in a
    // false return or an error flag rather than a throw.
    DepthLimitedDomParser<Settings> parser(parsed, /*allow_exceptions=*/false);
    // Valid JSON can still be refused: "[1,2]" parses but is not an object, so it yields nothing.
    if (!Settings::sax_parse(bytes.constBegin(), bytes.constEnd(), &parser) || parser.is_errored()
        || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

QByteArray format_settings(const Settings &settings, const char *line_end)
{
    // ensure_ascii gives lower-case \u escapes and surrogate pairs; invalid
    // UTF-8 cannot reach here from QString, but is replaced rather than thrown.
    std::string text = settings.dump(2, ' ', /*ensure_ascii=*/true,
                                     nlohmann::ordered_json::error_handler_t::replace);
    QByteArray bytes = QByteArray::fromStdString(text);
    // Replacing is sound because a dumped string value escapes its own newlines, so a raw newline
    // only ever separates lines; with "\r\n" every line ends in CR LF.
    if (qstrcmp(line_end, "\n") != 0)
        bytes.replace("\n", line_end);
    return bytes;
}

bool save_settings(const QString &path, const Settings &settings)
{
    return write_file_atomically(path, format_settings(settings, platform_line_end()));
}

QString settings_text(const Settings &settings, const char *key)
{
    if (!settings.is_object())
        return {};
    const auto it = settings.find(key);
    // A wrong type reads the same as a missing key.
    if (it == settings.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

bool settings_flag(const Settings &settings, const char *key)
{
    if (!settings.is_object())
        return false;
    const auto it = settings.find(key);
    // Only a JSON true counts; the string "true" or the number 1 reads as false.
    return it != settings.end() && it->is_boolean() && it->get<bool>();
}

bool is_complete_settings(const Settings &settings)
{
    // Any text counts, including an engine name the dialog does not list.
    return !settings_text(settings, "search_engine").isNull()
        && !settings_text(settings, "experience").isNull();
}

SettingsValues settings_values(const Settings &settings)
{
    SettingsValues values;
    values.search_engine = settings_text(settings, "search_engine");
    values.experience = settings_text(settings, "experience");
    values.disable_ai = settings_flag(settings, "disable_ai");
    values.block_promos = settings_flag(settings, "block_promos");
    values.enable_adblock = settings_flag(settings, "enable_adblock");
    values.enable_history = settings_flag(settings, "enable_history");
    values.save_cookies = settings_flag(settings, "save_cookies");
    values.custom_url = settings_text(settings, "custom_url");
    return values;
}

} // namespace quorvel
