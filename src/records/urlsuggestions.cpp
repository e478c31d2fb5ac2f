#include "records/urlsuggestions.h"

#include "records/recordsearch.h"

#include <QSet>

#include <algorithm>

namespace quorvel {

namespace {

QString folded_text(const QString &title, const QString &url)
{
    return fold_for_search(title + QLatin1Char(' ') + url);
}

} // namespace

void UrlSuggestions::update_history(const RecordList &history, quint64 history_reloads)
{
    if (history_reloads != _history_reloads || qsizetype(history.size()) < _history_seen) {
        _history.clear();
        _history_by_url.clear();
        _history_seen = 0;
        _history_reloads = history_reloads;
    }
    for (; _history_seen < qsizetype(history.size()); ++_history_seen) {
        const auto &record = history[std::size_t(_history_seen)];
        if (!record.is_object())
            continue;
        const auto url = record.find("url");
        if (url == record.end() || !url->is_string() || url->get_ref<const std::string &>().empty())
            continue;
        const auto title = record.find("title");
        const std::string &title_bytes = title != record.end() && title->is_string()
            ? title->get_ref<const std::string &>()
            : std::string();
        // Text is made only for a new address or a changed title: most
        // visits in a long history go back to an address seen before.
        const auto [found, is_new] =
            _history_by_url.try_emplace(url->get_ref<const std::string &>(), _history.size());
        if (is_new) {
            const QString url_text = QString::fromStdString(found->first);
            const QString title_text = QString::fromStdString(title_bytes);
            _history.append({url_text, title_text, folded_text(title_text, url_text), 1,
                             _history_seen, title_bytes});
            continue;
        }
        Entry &entry = _history[found->second];
        ++entry.visits;
        entry.last_visit = _history_seen;
        // The newest visit's title is the one shown, as in the panel.
        if (entry.title_bytes != title_bytes) {
            entry.title_bytes = title_bytes;
            entry.title = QString::fromStdString(title_bytes);
            entry.folded = folded_text(entry.title, entry.url);
        }
    }
}

void UrlSuggestions::update_bookmarks(const RecordList &bookmarks)
{
    _bookmarks.clear();
    for (const auto &record : bookmarks) {
        const QString url = record_url(record);
        if (!record.is_object() || url.isEmpty())
            continue;
        const QString title = record_title(record);
        _bookmarks.append({url, title, folded_text(title, url), 0, 0, {}});
    }
}

QList<UrlSuggestion> UrlSuggestions::suggest(const QString &typed, bool with_history) const
{
    const QStringList words = search_words(typed);
    QList<UrlSuggestion> found;
    if (words.isEmpty())
        return found;
    QSet<QString> offered;
    for (const Entry &bookmark : _bookmarks) {
        if (found.size() == MAX_SUGGESTIONS)
            return found;
        if (offered.contains(bookmark.url) || !matches_words(bookmark.folded, words))
            continue;
        offered.insert(bookmark.url);
        found.append({bookmark.url, bookmark.title, true});
    }
    if (!with_history)
        return found;

    // Each visit counts, and counts more the more recent it is: the newest
    // visit weighs up to three times as much as one at the very start.
    const double span = double(std::max<qsizetype>(_history_seen, 1));
    const auto score = [span](const Entry &entry) {
        return entry.visits * (1.0 + 2.0 * double(entry.last_visit) / span);
    };
    std::vector<const Entry *> matches;
    for (const Entry &entry : _history) {
        if (matches_words(entry.folded, words) && !offered.contains(entry.url))
            matches.push_back(&entry);
    }
    const std::size_t wanted =
        std::min(matches.size(), std::size_t(MAX_SUGGESTIONS - found.size()));
    std::partial_sort(matches.begin(), matches.begin() + qsizetype(wanted), matches.end(),
                      [&score](const Entry *a, const Entry *b) {
                          const double sa = score(*a), sb = score(*b);
                          return sa != sb ? sa > sb : a->last_visit > b->last_visit;
                      });
    for (std::size_t i = 0; i < wanted; ++i)
        found.append({matches[i]->url, matches[i]->title, false});
    return found;
}

} // namespace quorvel
