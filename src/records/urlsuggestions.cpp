/*
 * Builds URL bar suggestions from a bookmark list copied and pre-folded by update_bookmarks and a
 * shared history index set by use_history. suggest first takes matching bookmarks in list order,
 * skipping repeated URLs, then fills the remaining slots from index entries that match, skipping
 * URLs already offered, ranked by a visit score.
 */
#include "records/urlsuggestions.h"

#include "records/recordsearch.h"

#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace quorvel {

namespace {

QString folded_text(const QString &title, const QString &url)
{
    return fold_for_search(title + QLatin1Char(' ') + url);
}

} // namespace

void UrlSuggestions::use_history(std::shared_ptr<const HistoryIndex> history)
{
    _history = std::move(history);
}

void UrlSuggestions::update_bookmarks(const RecordList &bookmarks)
{
    _bookmarks.clear();
    for (const auto &record : bookmarks) {
        const QString url = record_url(record);
        // Records that are not objects or have no URL can never be offered, so they are not kept.
        if (!record.is_object() || url.isEmpty())
            continue;
        const QString title = record_title(record);
        _bookmarks.append({url, title, folded_text(title, url)});
    }
}

QList<UrlSuggestion> UrlSuggestions::suggest(const QString &typed, bool with_history) const
{
    const QStringList words = search_words(typed);
    QList<UrlSuggestion> found;
    if (words.isEmpty())
        return found;
    QSet<QString> offered;
    for (const Bookmark &bookmark : _bookmarks) {
        if (found.size() == MAX_SUGGESTIONS)
            return found;
        if (offered.contains(bookmark.url) || !matches_words(bookmark.folded, words))
            continue;
        offered.insert(bookmark.url);
        found.append({bookmark.url, bookmark.title, true});
    }
    if (!with_history || !_history)
        return found;

    // Each visit counts, and counts more the more recent it is: the newest
    // visit weighs up to three times as much as one at the very start.
    const HistoryIndex &history = *_history;
    // At least 1, so an empty history never divides by zero; with 100 records seen, 4 visits last
    // seen at 50 score 4 × (1 + 2 × 0.5) = 8.
    const double span = double(std::max<std::size_t>(history.records_seen(), 1));
    const auto score = [span](const HistoryIndex::Entry &entry) {
        return entry.visits * (1.0 + 2.0 * double(entry.last_visit) / span);
    };
    // One flag per entry id, read below as hits[id].
    const std::vector<char> hits = history.matching(search_words_utf8(typed));
    std::unordered_set<std::string> offered_bytes;
    // Entries keep their URL as bytes, so bookmark URLs are compared in the same UTF-8 form.
    for (const UrlSuggestion &bookmark : found)
        offered_bytes.insert(bookmark.url.toStdString());
    std::vector<const HistoryIndex::Entry *> matches;
    for (int id = 0; id < history.entry_count(); ++id) {
        const HistoryIndex::Entry &entry = history.entry(id);
        if (hits[std::size_t(id)] && !entry.url_bytes->empty()
            && !offered_bytes.count(*entry.url_bytes))
            matches.push_back(&entry);
    }
    // found holds at most MAX_SUGGESTIONS here, so this is zero or more.
    const std::size_t wanted =
        std::min(matches.size(), std::size_t(MAX_SUGGESTIONS - found.size()));
    // Only the first `wanted` entries are put in order; equal scores go to the more recently
    // visited one.
    std::partial_sort(matches.begin(), matches.begin() + qsizetype(wanted), matches.end(),
                      [&score](const HistoryIndex::Entry *a, const HistoryIndex::Entry *b) {
                          const double sa = score(*a), sb = score(*b);
                          return sa != sb ? sa > sb : a->last_visit > b->last_visit;
                      });
    for (std::size_t i = 0; i < wanted; ++i)
        found.append({matches[i]->url(), matches[i]->title(), false});
    return found;
}

} // namespace quorvel
