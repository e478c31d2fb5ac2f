// The sites the user lets show ads: page hosts for which the ad blocker
// neither blocks requests nor hides elements. Kept in the data folder as a
// JSON array of host strings, written and set aside exactly as the
// bookmark file is; read once when the blocker is installed and rewritten
// whole at every change.
#pragma once

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace quorvel {

class RecordFiles;

class SiteAllowlist final
{
public:
    // Reads `path` through `files` (missing or damaged: an empty list, the
    // damaged file set aside as record files are).
    SiteAllowlist(QString path, RecordFiles &files);

    // Exact host comparison: a sub-domain is a site of its own.
    bool contains(const QString &host) const { return !_hosts.isEmpty() && _hosts.contains(host); }
    bool empty() const { return _hosts.isEmpty(); }

    // Adds or removes `host` and saves the file. On a failed save the list
    // stays as it was (the user has been told through the profile's file
    // problems), so the pages keep behaving as the file says. An empty host
    // is never stored.
    bool set_allowed(const QString &host, bool allowed);

private:
    const QString _path;
    RecordFiles &_files;
    // As read, so elements that are no host string (a hand-edited file)
    // are carried along by every save.
    std::vector<nlohmann::ordered_json> _entries;
    QSet<QString> _hosts;
};

} // namespace quorvel
