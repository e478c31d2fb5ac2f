/*
 * Converts a window's session to and from JSON and judges whether it is worth restoring. Writing
 * keeps every tab in place but blanks any address longer than MAX_SESSION_ADDRESS_LENGTH, and
 * leaves such addresses out of the closed stack. Reading accepts only the shape written here and
 * refuses the whole document on any missing member, wrong type or current index out of range.
 */
#include "core/sessionrecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel {

namespace {

using json = nlohmann::ordered_json;

std::string text_of(const QString &text)
{
    return text.toStdString();
}

bool fits(const QString &address)
{
    return address.size() <= MAX_SESSION_ADDRESS_LENGTH;
}

bool is_real_address(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("about:blank")
        && address != QLatin1String("about:home");
}

} // namespace

QByteArray session_to_json(const SessionRecord &record)
{
    json tabs = json::array();
    for (const SessionTab &tab : record.tabs) {
        // An oversized address is stored empty rather than dropped, so the tab count, order,
        // titles and the current index stay consistent.
        tabs.push_back({{"url", fits(tab.address) ? text_of(tab.address) : std::string()},
                        {"title", text_of(tab.title)}});
    }
    json closed = json::array();
    for (const QString &address : record.closed) {
        // A closed entry has no position to keep, so an oversized one is simply left out.
        if (fits(address))
            closed.push_back(text_of(address));
    }
    const json document = {{"tabs", tabs},
                           {"current", record.current},
                           {"closed", closed},
                           {"settled", record.settled}};
    return QByteArray::fromStdString(document.dump(2)) + '\n';
}

std::optional<SessionRecord> session_from_json(const QByteArray &text)
{
    // A parse error yields a discarded value, which fails is_object just like any document that is
    // no object.
    const json document = json::parse(text.constBegin(), text.constEnd(), nullptr,
                                      /*allow_exceptions=*/false);
    if (!document.is_object())
        return std::nullopt;
    const auto tabs = document.find("tabs");
    const auto current = document.find("current");
    const auto closed = document.find("closed");
    const auto settled = document.find("settled");
    if (tabs == document.end() || !tabs->is_array() || current == document.end()
        || !current->is_number_integer() || closed == document.end() || !closed->is_array()
        || settled == document.end() || !settled->is_boolean())
        return std::nullopt;

    SessionRecord record;
    for (const json &tab : *tabs) {
        // One malformed tab rejects the whole session rather than restoring part of a window.
        if (!tab.is_object() || !tab.contains("url") || !tab["url"].is_string()
            || !tab.contains("title") || !tab["title"].is_string())
            return std::nullopt;
        record.tabs.append({QString::fromStdString(tab["url"].get<std::string>()),
                            QString::fromStdString(tab["title"].get<std::string>())});
    }
    for (const json &address : *closed) {
        if (!address.is_string())
            return std::nullopt;
        record.closed.append(QString::fromStdString(address.get<std::string>()));
    }
    // Checking the range on the long long before the int cast keeps a huge value from wrapping.
    // With two tabs, current 2 is refused. With no tabs, only 0 passes, which matches
    // SessionRecord's default.
    const auto index = current->get<long long>();
    if (index < 0 || (record.tabs.isEmpty() ? index != 0 : index >= record.tabs.size()))
        return std::nullopt;
    record.current = int(index);
    record.settled = settled->get<bool>();
    return record;
}

bool is_worth_restoring(const SessionRecord &record)
{
    // A closed tab is enough on its own, even when every open tab is empty, about:blank or
    // about:home.
    if (!record.closed.isEmpty())
        return true;
    return std::any_of(record.tabs.begin(), record.tabs.end(),
                       [](const SessionTab &tab) { return is_real_address(tab.address); });
}

} // namespace quorvel
