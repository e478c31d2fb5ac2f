#include "records/recordfiles.h"

#include "core/datalocations.h"
#include "core/jsondepthlimit.h"
#include "core/userfiles.h"
#include "records/recordfileevents.h"
#include "records/recordwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvel {

using nlohmann::ordered_json;

namespace {

// The two sets below are read by the background writer too.
std::recursive_mutex &paths_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Files that exist but could neither be understood nor moved aside. Saving
// over them would destroy what the user had, so saves to them are refused
// until a later load finds the file readable, gone, or movable.
QSet<QString> &blocked_paths()
{
    static QSet<QString> paths;
    return paths;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Paths of record files deleted by a profile reset: never written again by
// this process.
QSet<QString> &stopped_paths()
{
    static QSet<QString> paths;
    return paths;
}

void block(const QString &path)
{
    std::lock_guard lock(paths_mutex());
    if (blocked_paths().contains(path))
        return; // told already
    blocked_paths().insert(path);
    RecordFileEvents::instance()->report(
        QStringLiteral("Could not read %1; it is left as it is and changes are not saved.")
            .arg(shown(path)));
}

// A hand-made number that nlohmann would write back with other digits
// ("1e2" as 100.0, an integer beyond 64 bits rounded to a double) is kept
// as its own text, in a binary value of this subtype. Parsed JSON never
// holds binary values, so nothing else can be taken for one.
constexpr std::uint8_t NUMBER_TEXT_SUBTYPE = 0x4e;

class NumberTextKeepingParser final : public DepthLimitedDomParser<ordered_json>
{
public:
    using DepthLimitedDomParser::DepthLimitedDomParser;

    bool number_float(ordered_json::number_float_t value, const std::string &text)
    {
        if (ordered_json(value).dump() == text)
            return DepthLimitedDomParser::number_float(value, text);
        ordered_json::binary_t kept(std::vector<std::uint8_t>(text.begin(), text.end()),
                                    NUMBER_TEXT_SUBTYPE);
        return binary(kept);
    }
};

// Nothing when the bytes are no valid JSON (invalid UTF-8 inside strings and
// trailing garbage included) or nest deeper than MAX_JSON_DEPTH, which also
// bounds the writer's recursion. Never throws.
std::optional<ordered_json> parse_record_file(const QByteArray &bytes)
{
    ordered_json parsed;
    NumberTextKeepingParser parser(parsed, /*allow_exceptions=*/false);
    if (!ordered_json::sax_parse(bytes.constBegin(), bytes.constEnd(), &parser)
        || parser.is_errored())
        return std::nullopt;
    return parsed;
}

void append_escaped(QByteArray &out, const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of bytes that go out as they are (UTF-8 sequences included) are
    // copied whole: a long history is mostly such runs.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(text.data() + run, qsizetype(i - run));
        run = i + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    out.append(text.data() + run, qsizetype(text.size() - run));
    out += '"';
}

void append_indent(QByteArray &out, int depth)
{
    out.append(depth * 2, ' ');
}

void append_value(QByteArray &out, const ordered_json &value, int depth, const char *line_end)
{
    switch (value.type()) {
    case ordered_json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        out += line_end;
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first) {
                out += ',';
                out += line_end;
            }
            first = false;
            append_indent(out, depth + 1);
            append_escaped(out, key);
            out += ": ";
            append_value(out, member, depth + 1, line_end);
        }
        out += line_end;
        append_indent(out, depth);
        out += '}';
        return;
    }
    case ordered_json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        out += line_end;
        bool first = true;
        for (const auto &element : value) {
            if (!first) {
                out += ',';
                out += line_end;
            }
            first = false;
            append_indent(out, depth + 1);
            append_value(out, element, depth + 1, line_end);
        }
        out += line_end;
        append_indent(out, depth);
        out += ']';
        return;
    }
    case ordered_json::value_t::string:
        append_escaped(out, value.get_ref<const std::string &>());
        return;
    case ordered_json::value_t::binary: {
        const ordered_json::binary_t &kept = value.get_binary();
        if (kept.has_subtype() && kept.subtype() == NUMBER_TEXT_SUBTYPE) {
            out.append(reinterpret_cast<const char *>(kept.data()), qsizetype(kept.size()));
            return;
        }
        out += QByteArray::fromStdString(value.dump());
        return;
    }
    default:
        // Booleans, null and the numbers that nlohmann writes back as they
        // were read.
        out += QByteArray::fromStdString(value.dump());
        return;
    }
}

QString member_text(const ordered_json &record, const char *name)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(name);
    if (it == record.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get_ref<const std::string &>());
}

} // namespace

QByteArray serialize_records(const RecordList &records, const char *line_end)
{
    QByteArray out;
    if (records.empty())
        return QByteArrayLiteral("[]");
    out += '[';
    out += line_end;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            out += ',';
            out += line_end;
        }
        append_indent(out, 1);
        append_value(out, records[i], 1, line_end);
    }
    out += line_end;
    out += ']';
    return out;
}

RecordList load_record_file(const QString &path)
{
    // What this process has queued for the file is part of it.
    RecordWriter::instance().wait_for(path);
    std::lock_guard lock(paths_mutex());
    using Status = UserFileRead::Status;
    const UserFileRead read = read_user_file(path, MAX_RECORD_FILE_BYTES);
    if (read.status == Status::Missing) {
        blocked_paths().remove(path);
        return {};
    }
    if (read.status == Status::Inaccessible || read.status == Status::ReadFailed) {
        // Perhaps only for the moment (a lock, a permission): keep the file
        // where it is and leave it alone.
        block(path);
        return {};
    }

    // A pipe, a device or a runaway file is set aside like damaged text.
    std::optional<ordered_json> parsed;
    if (read.status == Status::Read)
        parsed = parse_record_file(read.bytes);
    if (parsed && parsed->is_array()) {
        blocked_paths().remove(path);
        RecordList records;
        records.reserve(parsed->size());
        for (auto &record : *parsed)
            records.push_back(std::move(record));
        return records;
    }

    const QString aside = set_aside_unreadable_file(path);
    if (aside.isEmpty()) {
        block(path);
        return {};
    }
    blocked_paths().remove(path);
    RecordFileEvents::instance()->report(
        QStringLiteral("Could not read %1; it was kept as %2 and a new one is started.")
            .arg(shown(path), shown(aside)));
    return {};
}

bool save_record_file(const QString &path, const RecordList &records)
{
    // An earlier queued write must not land over this one.
    RecordWriter::instance().wait_for(path);
    {
        std::lock_guard lock(paths_mutex());
        if (blocked_paths().contains(path) || stopped_paths().contains(path))
            return false;
    }
    if (!write_file_atomically(path, serialize_records(records, platform_line_end()))) {
        RecordFileEvents::instance()->report(
            QStringLiteral("Could not save %1.").arg(shown(path)));
        return false;
    }
    return true;
}

bool record_file_blocked(const QString &path)
{
    std::lock_guard lock(paths_mutex());
    return blocked_paths().contains(path);
}

void stop_saving_record_files()
{
    {
        std::lock_guard lock(paths_mutex());
        stopped_paths().insert(data_locations().HISTORY_PATH);
        stopped_paths().insert(data_locations().BOOKMARKS_PATH);
    }
    // A write already under way finishes before the files are deleted;
    // queued ones are refused.
    RecordWriter::instance().drop(data_locations().HISTORY_PATH);
    RecordWriter::instance().drop(data_locations().BOOKMARKS_PATH);
}

QString format_record_time(std::int64_t seconds, int microseconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec);
    if (microseconds != 0)
        text += QString::asprintf(".%06d", microseconds);
    return text;
}

QString current_record_time()
{
    // Qt's clock stops at milliseconds; the system clock gives microseconds.
    using namespace std::chrono;
    const auto since_epoch =
        duration_cast<std::chrono::microseconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t seconds = since_epoch / 1000000;
    std::int64_t micros = since_epoch % 1000000;
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    return format_record_time(seconds, static_cast<int>(micros));
}

QString record_url(const ordered_json &record)
{
    return member_text(record, "url");
}

QString record_title(const ordered_json &record)
{
    return member_text(record, "title");
}

bool record_has_url(const ordered_json &record, const QString &url)
{
    if (!record.is_object())
        return false;
    const auto it = record.find("url");
    return it != record.end() && it->is_string()
        && it->get_ref<const std::string &>() == url.toStdString();
}

} // namespace quorvel
