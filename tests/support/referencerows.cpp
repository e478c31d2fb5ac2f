#include "referencerows.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvel {

QList<RecordRow> history_rows(const RecordList &entries)
{
    // Addresses are compared as the file's own bytes, and only the rows
    // kept are turned into text: a long history repeats many addresses.
    const std::string no_url;
    QList<RecordRow> rows;
    std::unordered_set<std::string_view> seen;
    seen.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->is_object())
            continue;
        const auto url = it->find("url");
        const std::string &url_text =
            url != it->end() && url->is_string() ? url->get_ref<const std::string &>() : no_url;
        if (!seen.insert(url_text).second)
            continue;
        rows.append({QString::fromStdString(url_text), record_title(*it)});
    }
    return rows;
}

RecordList records_without_row(const RecordList &records, const QString &url)
{
    RecordList kept;
    kept.reserve(records.size());
    for (const auto &record : records) {
        // The panel shows a record without a usable "url" under the empty
        // address, so deleting that row must remove it too.
        if (!record.is_object() || record_url(record) != url)
            kept.push_back(record);
    }
    return kept;
}

} // namespace quorvel
