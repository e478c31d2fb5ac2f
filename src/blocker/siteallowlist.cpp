/*
 * Keeps the allowlist in two forms. _entries mirrors the JSON array as read, and _hosts holds its
 * host strings for contains(). set_allowed edits a copy of _entries and saves it, then changes
 * both only after that save succeeds.
 */
#include "blocker/siteallowlist.h"

#include "core/recordfiles.h"

#include <algorithm>

namespace quorvel {

SiteAllowlist::SiteAllowlist(QString path, RecordFiles &files)
    : _path(std::move(path)), _files(files), _entries(files.load(_path))
{
    for (const auto &entry : _entries) {
        if (entry.is_string())
            _hosts.insert(QString::fromStdString(entry.get<std::string>()));
    }
}

bool SiteAllowlist::set_allowed(const QString &host, bool allowed)
{
    // Asking for the state a host already has saves nothing and reports success; an empty host
    // reports failure.
    if (host.isEmpty() || contains(host) == allowed)
        return !host.isEmpty();
    const std::string text = host.toStdString();
    std::vector<nlohmann::ordered_json> entries = _entries;
    if (allowed) {
        entries.emplace_back(text);
    } else {
        // Removal drops every string entry equal to the host, duplicates included.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&text](const nlohmann::ordered_json &entry) {
                                         return entry.is_string()
                                             && entry.get_ref<const std::string &>() == text;
                                     }),
                      entries.end());
    }
    if (!_files.save(_path, entries))
        return false;
    _entries = std::move(entries);
    if (allowed)
        _hosts.insert(host);
    else
        _hosts.remove(host);
    return true;
}

} // namespace quorvel
