/*
 * Parses, writes and timestamps the record lists. parse_record_file runs the bytes through a
 * depth-limited SAX parser that stores any float whose dump would differ from its source text as a
 * tagged binary value. serialize_records walks the records recursively through append_value,
 * writes that text back as it was, and escapes strings by hand. A file that is read and saved
 * again therefore keeps its numbers and member order. The time helpers format local time to the
 * microsecond, and the member helpers read string members from records that may not be objects.
 */
#include "core/recordlist.h"

#include "core/jsondepthlimit.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

namespace quorvel {

using nlohmann::ordered_json;

namespace {

// A hand-made number that nlohmann would write back with other digits
// ("1e2" as 100.0, an integer beyond 64 bits rounded to a double) is kept
// as its own text, in a binary value of this subtype. Parsed JSON never
// holds binary values, so nothing else can be taken for one.
constexpr std::uint8_t NUMBER_TEXT_SUBTYPE = 0x4e;

// Records read from a file pass the depth limit of this parser's base, which bounds append_value's
// recursion over them.
class NumberTextKeepingParser final : public DepthLimitedDomParser<ordered_json>
{
public:
    using DepthLimitedDomParser::DepthLimitedDomParser;

    // nlohmann hands over exponent forms, fractions and integers beyond 64 bits as floats along
    // with their source text. The value stays a number only when dumping it gives back that exact
    // text. For example, "1e2" parses as 100.0 and dumps as "100.0", so it is kept as a binary
    // value holding the three bytes of "1e2".
    bool number_float(ordered_json::number_float_t value, const std::string &text)
    {
        if (ordered_json(value).dump() == text)
            return DepthLimitedDomParser::number_float(value, text);
        ordered_json::binary_t kept(std::vector<std::uint8_t>(text.begin(), text.end()),
                                    NUMBER_TEXT_SUBTYPE);
        return binary(kept);
    }
};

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
        // Flushes the untouched run before this byte; the next run starts after it.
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
    // The trailing run, which is the whole string when nothing needed escaping.
    out.append(text.data() + run, qsizetype(text.size() - run));
    out += '"';
}

void append_indent(QByteArray &out, int depth)
{
    out.append(depth * 2, ' ');
}

// Objects and arrays are written one member per line, indented two spaces per depth, with the
// closing bracket at the value's own depth; empty ones are {} or []. The caller writes the indent
// before the value, so a nested value starts on the same line, after "key: ".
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
        // items() of an ordered_json follows insertion order, which for parsed records is the
        // order in the file.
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
        // Only the parser's own subtype holds number text. Written raw and unquoted, it is the
        // number exactly as read, e.g. 1e2.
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
    // Non-object records come from hand-edited files; they read as having no members at all.
    if (!record.is_object())
        return {};
    const auto it = record.find(name);
    if (it == record.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get_ref<const std::string &>());
}

} // namespace

std::optional<ordered_json> parse_record_file(const QByteArray &bytes)
{
    ordered_json parsed;
    // With exceptions off, failure shows only in the return value and in is_errored, so malformed
    // or too deeply nested input yields nullopt.
    NumberTextKeepingParser parser(parsed, /*allow_exceptions=*/false);
    if (!ordered_json::sax_parse(bytes.constBegin(), bytes.constEnd(), &parser)
        || parser.is_errored())
        return std::nullopt;
    return parsed;
}

QByteArray serialize_records(const RecordList &records, const char *line_end)
{
    QByteArray out;
    // Returned with no line end at all, like the closing bracket of a non-empty list.
    if (records.empty())
        return QByteArrayLiteral("[]");
    out += '[';
    out += line_end;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            out += ',';
            out += line_end;
        }
        // Top-level records sit at depth 1, so their members are indented four spaces and their
        // closing braces two.
        append_indent(out, 1);
        append_value(out, records[i], 1, line_end);
    }
    out += line_end;
    out += ']';
    return out;
}

QString format_record_time(std::int64_t seconds, int microseconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
#if defined(_WIN32)
    // localtime_s and localtime_r take the same two arguments in opposite order. Both fill `local`
    // instead of a shared static buffer.
    localtime_s(&local, &when);
#else
    localtime_r(&when, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 124 is written as year 2024 and
    // a tm_mon of 2 as month 03.
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec);
    // For example, 1234 microseconds become ".001234".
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
    // Integer division truncates toward zero, so a time before the epoch leaves a negative
    // remainder. Borrowing one second keeps micros within 0..999999. For example, -1500000 µs
    // gives -1 and -500000, which become -2 seconds and 500000 micros.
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
    // Compares the stored bytes with the address converted once to UTF-8, rather than turning each
    // record's url into a QString.
    return it != record.end() && it->is_string()
        && it->get_ref<const std::string &>() == url.toStdString();
}

} // namespace quorvel
