// What the URL bar offers while the user types: up to eight addresses whose
// title or address holds every typed word, bookmarks first (in file order),
// then history addresses ranked by how often and how recently they were
// visited. Pure logic on record lists; the window only shows the result.
//
// The history side is an index of one entry per address, brought up to date
// from the record list before each search: appended visits are added one by
// one, any other change rebuilds it.
#pragma once

#include "records/recordfiles.h"

#include <QList>
#include <QString>

#include <string>
#include <unordered_map>

namespace quorvel {

struct UrlSuggestion
{
    QString url;
    QString title;
    bool bookmark = false;

    bool operator==(const UrlSuggestion &other) const
    {
        return url == other.url && title == other.title && bookmark == other.bookmark;
    }
};

class UrlSuggestions final
{
public:
    static constexpr int MAX_SUGGESTIONS = 8;

    // The records to search, read again only as far as they changed:
    // `history_reloads` counts the times the history list was replaced or
    // shortened rather than appended to (RecordStore::reloads()).
    void update_history(const RecordList &history, quint64 history_reloads);
    void update_bookmarks(const RecordList &bookmarks);

    // Bookmarks always; history only when `with_history` (never for a
    // private tab). Nothing for blank text.
    QList<UrlSuggestion> suggest(const QString &typed, bool with_history) const;

private:
    struct Entry
    {
        QString url;
        QString title;
        QString folded;
        int visits = 0;
        qsizetype last_visit = 0; // position in the list of the newest visit
        std::string title_bytes;  // the title as the file has it
    };

    QList<Entry> _bookmarks;
    QList<Entry> _history;
    std::unordered_map<std::string, qsizetype> _history_by_url;
    qsizetype _history_seen = 0;
    quint64 _history_reloads = ~quint64(0);
};

} // namespace quorvel
