// One entry per address of the history, kept up to date visit by visit:
// what the history panel lists (each address once, newest visit first, with
// its newest title) and what the URL bar ranks (how often and how lately it
// was visited), with every entry's title and address folded for searching.
// A visit or a deleted address costs a few steps whatever the length of
// the history; only reading a new list walks every record.
//
// The folded texts lie one after another in a single buffer, so a search
// for a word is one pass over it rather than one string per entry.
#pragma once

#include "core/recordlist.h"

#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>
#include <vector>

namespace quorvel {

class HistoryIndex final
{
public:
    struct Entry
    {
        // The "url" member as the file has it (empty for a record without
        // one) and the newest visit's "title"; text is made only for the
        // rows and suggestions on show.
        const std::string *url_bytes = nullptr;
        std::string title_bytes;
        int visits = 0;
        // The newest visit's place among the records appended to the index,
        // counted from the first (records that are no objects count too).
        std::size_t last_visit = 0;
        bool alive = false; // false once its address was deleted
        std::size_t text_at = 0; // its folded text's place in the buffer
        std::size_t order_at = 0; // its place in the visit order

        QString url() const { return QString::fromStdString(*url_bytes); }
        QString title() const { return QString::fromStdString(title_bytes); }
    };

    HistoryIndex() = default;
    explicit HistoryIndex(const RecordList &history) { rebuild(history); }
    // Entries point at the keys of their own index.
    HistoryIndex(const HistoryIndex &) = delete;
    HistoryIndex &operator=(const HistoryIndex &) = delete;
    HistoryIndex(HistoryIndex &&) = default;
    HistoryIndex &operator=(HistoryIndex &&) = default;

    // Starts over from `history`.
    void rebuild(const RecordList &history);
    // One record appended at the end of the history.
    void append(const nlohmann::ordered_json &record);
    // Every record shown under `url` taken away (a record without a "url"
    // string is shown under the empty address).
    void remove_url(const std::string &url);

    // Brings the index up to `history`, which is the list seen last time with
    // records appended, unless `reloads` moved or the list is shorter (then
    // it starts over).
    void follow(const RecordList &history, quint64 reloads);

    // The living entries, newest visit first.
    std::vector<int> newest_first() const;
    const Entry &entry(int id) const { return _entries[std::size_t(id)]; }
    int entry_count() const { return int(_entries.size()); }
    // The entry of `url`, living or deleted; -1 for an address never seen.
    int find(const QString &url) const;
    // How many records were appended, which the visit places count up to.
    std::size_t records_seen() const { return _records_seen; }

    // Per entry, whether it is alive and its folded title and address hold
    // every word (see search_words_utf8); every living entry for no words.
    std::vector<char> matching(const std::vector<std::string> &words) const;
    // The same test for one entry.
    bool matches(int id, const std::vector<std::string> &words) const;

private:
    void _set_text(Entry &entry, int id, const std::string &url);
    void _compact_texts();
    std::string_view _text_of(const Entry &entry) const;

    std::vector<Entry> _entries;
    std::unordered_map<std::string, int> _by_url;
    // Entry ids in the order of their newest visits, oldest first; a slot
    // whose entry has moved on (order_at elsewhere) or died is stale.
    std::vector<int> _order;
    // Every entry's folded "title url", each followed by a line feed, which
    // no search word holds; texts replaced or deleted stay until compacted.
    std::string _texts;
    std::vector<std::size_t> _text_starts;
    std::vector<int> _text_owners;
    std::size_t _stale_text_bytes = 0;
    std::size_t _records_seen = 0;
    quint64 _reloads = ~quint64(0);
};

} // namespace quorvel
