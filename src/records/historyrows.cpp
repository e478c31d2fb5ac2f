#include "records/historyrows.h"

#include <algorithm>

namespace quorvel {

QList<RecordRow> HistoryRows::rows(const RecordList &history, quint64 reloads)
{
    static const std::string no_url;
    if (reloads != _reloads || history.size() < _seen) {
        // Afresh from the newest record back, so that only the rows kept
        // are made at all.
        _rows.clear();
        _newest_by_url.clear();
        _reloads = reloads;
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (!it->is_object())
                continue;
            const auto url = it->find("url");
            const std::string &url_bytes =
                url != it->end() && url->is_string() ? url->get_ref<const std::string &>() : no_url;
            if (!_newest_by_url.try_emplace(url_bytes, _rows.size()).second)
                continue;
            _rows.push_back({{QString::fromStdString(url_bytes), record_title(*it)}, true});
        }
        // Stored oldest first, as appended visits go at the end.
        std::reverse(_rows.begin(), _rows.end());
        for (auto &[url, index] : _newest_by_url)
            index = _rows.size() - 1 - index;
        _seen = history.size();
        _shown = _rows.size();
    }
    for (; _seen < history.size(); ++_seen) {
        const auto &record = history[_seen];
        if (!record.is_object())
            continue;
        const auto url = record.find("url");
        const std::string &url_bytes =
            url != record.end() && url->is_string() ? url->get_ref<const std::string &>() : no_url;
        const auto [found, is_new] = _newest_by_url.try_emplace(url_bytes, _rows.size());
        if (!is_new) {
            _rows[found->second].newest = false;
            found->second = _rows.size();
        } else {
            ++_shown;
        }
        _rows.push_back({{QString::fromStdString(url_bytes), record_title(record)}, true});
    }

    QList<RecordRow> shown;
    shown.reserve(qsizetype(_shown));
    for (auto it = _rows.rbegin(); it != _rows.rend(); ++it) {
        if (it->newest)
            shown.append(it->row);
    }
    return shown;
}

} // namespace quorvel
