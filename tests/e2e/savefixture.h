// The versions of the user's files that the interrupted-save test writes:
// version k of each file is a fixed function of k, so a file found after a
// kill can be told to be exactly one complete version, or torn.
#pragma once

#include "settings/settingsfile.h"
#include "core/userfiles.h"
#include "core/recordlist.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace savefixture {

using namespace quorvel;

// Visits is the history as the window writes it: one visit appended at a
// time through the background writer, version k holding the first k visits.
enum class File { Settings, History, Bookmarks, Visits };

inline Settings settings_record(int version)
{
    Settings record = Settings::object();
    record["search_engine"] = "__custom__";
    record["experience"] = "default";
    record["disable_ai"] = version % 2 == 0;
    record["block_promos"] = version % 3 == 0;
    record["enable_adblock"] = false;
    record["enable_history"] = true;
    record["save_cookies"] = version % 5 == 0;
    // The address grows with the version (and starts over now and then), so
    // consecutive versions differ in length as well as in content.
    record["custom_url"] = "https://search.example/?v=" + std::to_string(version) + "&pad="
                         + std::string(std::size_t(version % 1500), 'x') + "&q={}";
    return record;
}

inline RecordList records(File file, int version)
{
    RecordList list;
    const int count = version % 300 + 1;
    const std::string kind = file == File::History ? "visit" : "mark";
    for (int i = 0; i < count; ++i) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["url"] = "https://site" + std::to_string(i) + ".example/" + kind;
        entry["title"] = kind + " " + std::to_string(version) + "/" + std::to_string(i)
                       + " \u00e9\u00e8";
        entry["time"] = "2024-05-01T10:20:30.123456";
        list.push_back(std::move(entry));
    }
    return list;
}

inline nlohmann::ordered_json visit(int number)
{
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["url"] = "https://visit.example/" + std::to_string(number);
    entry["title"] = "visit " + std::to_string(number) + " \u00e9";
    entry["time"] = "2024-05-01T10:20:30.123456";
    return entry;
}

inline QByteArray bytes(File file, int version)
{
    if (file == File::Visits) {
        RecordList list;
        for (int number = 1; number <= version; ++number)
            list.push_back(visit(number));
        return serialize_records(list, platform_line_end());
    }
    if (file == File::Settings)
        return format_settings(settings_record(version), platform_line_end());
    return serialize_records(records(file, version), platform_line_end());
}

// The version a file's bytes claim to be, or nothing when they do not parse
// as any version at all.
inline std::optional<int> version_of(File file, const QByteArray &data)
{
    const auto parsed = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr,
                                                      /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    if (file == File::Visits)
        return parsed.is_array() ? std::optional<int>(int(parsed.size())) : std::nullopt;
    std::string marker;
    if (file == File::Settings) {
        if (!parsed.is_object() || !parsed.contains("custom_url") || !parsed["custom_url"].is_string())
            return std::nullopt;
        marker = parsed["custom_url"].get<std::string>();
        const auto start = marker.find("?v=");
        if (start == std::string::npos)
            return std::nullopt;
        return std::atoi(marker.c_str() + start + 3);
    }
    if (!parsed.is_array() || parsed.empty() || !parsed[0].contains("title")
        || !parsed[0]["title"].is_string())
        return std::nullopt;
    marker = parsed[0]["title"].get<std::string>();
    const auto blank = marker.find(' ');
    if (blank == std::string::npos)
        return std::nullopt;
    return std::atoi(marker.c_str() + blank + 1);
}

} // namespace savefixture
