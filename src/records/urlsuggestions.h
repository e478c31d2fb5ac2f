// What the URL bar offers while the user types: up to eight addresses whose
// title or address holds every typed word, bookmarks first (in file order),
// then history addresses ranked by how often and how recently they were
// visited. Pure logic on record lists; the window only shows the result.
//
// The history side is an index of one entry per address (HistoryIndex):
// the history store's own, kept up to date with every visit.
#pragma once

#include "records/historyindex.h"
#include "core/recordlist.h"

#include <QList>
#include <QString>

#include <memory>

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

    // The history to search: the store's index (RecordStore::index()).
    void use_history(std::shared_ptr<const HistoryIndex> history);
    void update_bookmarks(const RecordList &bookmarks);

    // Bookmarks always; history only when `with_history` (never for a
    // private tab). Nothing for blank text.
    QList<UrlSuggestion> suggest(const QString &typed, bool with_history) const;

private:
    struct Bookmark
    {
        QString url;
        QString title;
        QString folded;
    };

    QList<Bookmark> _bookmarks;
    std::shared_ptr<const HistoryIndex> _history;
};

} // namespace quorvel
