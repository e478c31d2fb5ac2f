/*
 * Keeps one Entry per distinct "url" string, found through _by_url, and grows it one appended
 * record at a time; follow either catches up on the new records or rebuilds from scratch. Each
 * entry's folded "title url" text is appended to one buffer and ended by a line feed, while
 * _text_starts and _text_owners record where each segment starts and which entry owns it, so
 * matching can map a hit back to its entry with a binary search. Changing a title, deleting an
 * address or visiting an address again leaves a stale segment or order slot behind; an entry's
 * text_at and order_at mark its current one. Each of the two is compacted once its stale part
 * passes its own threshold.
 */
#include "records/historyindex.h"

#include "records/recordsearch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace quorvel {

using nlohmann::ordered_json;

namespace {

// Lives for the whole program, so member_bytes can return a reference even when the member is
// missing or is not a string.
const std::string NO_TEXT;

// Returns a reference into `record` or to NO_TEXT and never copies, so the result is only usable
// while the record stays unchanged.
const std::string &member_bytes(const ordered_json &record, const char *name)
{
    const auto it = record.find(name);
    return it != record.end() && it->is_string() ? it->get_ref<const std::string &>() : NO_TEXT;
}

// Where `word` next occurs in `text` from `from` on, or npos. One letter is
// looked for with memchr; longer words skip ahead as far as their last
// letter allows.
class WordFinder
{
public:
    // The finder keeps `word` by reference, so the word must outlive it; in matching it is an
    // element of the caller's vector.
    explicit WordFinder(const std::string &word)
        : _word(word), _searcher(word.begin(), word.end())
    {
    }

    std::size_t find(std::string_view text, std::size_t from) const
    {
        // This also keeps `text.data() + from` and `text.begin() + from` below within the text.
        if (from >= text.size())
            return std::string_view::npos;
        if (_word.size() == 1) {
            const void *at = std::memchr(text.data() + from, _word[0], text.size() - from);
            return at ? std::size_t(static_cast<const char *>(at) - text.data())
                      : std::string_view::npos;
        }
        const auto found = std::search(text.begin() + std::ptrdiff_t(from), text.end(), _searcher);
        return found == text.end() ? std::string_view::npos : std::size_t(found - text.begin());
    }

private:
    const std::string &_word;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> _searcher;
};

// True when every word except the one at index `skip` occurs in `text`; passing words.size() as
// `skip` checks them all.
bool holds_all(std::string_view text, const std::vector<std::string> &words, std::size_t skip)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != skip && text.find(words[i]) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

void HistoryIndex::rebuild(const RecordList &history)
{
    // _reloads is left as it is, because follow sets it before calling this.
    _entries.clear();
    _by_url.clear();
    _order.clear();
    _texts.clear();
    _text_starts.clear();
    _text_owners.clear();
    _stale_text_bytes = 0;
    _records_seen = 0;
    for (const auto &record : history)
        append(record);
}

void HistoryIndex::follow(const RecordList &history, quint64 reloads)
{
    // Either case means the list is not the old one with records appended. For example, 10 records
    // seen and a list of 8 now leads to a rebuild.
    if (reloads != _reloads || history.size() < _records_seen) {
        _reloads = reloads;
        rebuild(history);
        return;
    }
    // With 10 records seen and a list of 13, only records 10, 11 and 12 are appended.
    while (_records_seen < history.size())
        append(history[_records_seen]);
}

std::string_view HistoryIndex::_text_of(const Entry &entry) const
{
    // Every segment ends with the line feed added in _set_text, so `end` is found for any current
    // text_at.
    const std::size_t end = _texts.find('\n', entry.text_at);
    return std::string_view(_texts).substr(entry.text_at, end - entry.text_at);
}

void HistoryIndex::_set_text(Entry &entry, int id, const std::string &url)
{
    // Segments are only ever added at the buffer's end, so _text_starts stays ascending, which
    // upper_bound in matching relies on.
    entry.text_at = _texts.size();
    _text_starts.push_back(entry.text_at);
    _text_owners.push_back(id);
    fold_utf8_for_search(entry.title_bytes, _texts);
    _texts += ' ';
    fold_utf8_for_search(url, _texts);
    // A line feed in a title ends no text: it reads as the blank it is to a
    // search, whose words hold neither.
    std::replace(_texts.begin() + std::ptrdiff_t(entry.text_at), _texts.end(), '\n', ' ');
    // This line feed ends the segment; _text_of and matching find a text's end by it.
    _texts += '\n';
}

void HistoryIndex::append(const ordered_json &record)
{
    // The place is taken before the object check, so records that are not objects still count
    // toward last_visit.
    const std::size_t place = _records_seen++;
    if (!record.is_object())
        return;
    const std::string &url = member_bytes(record, "url");
    const std::string &title = member_bytes(record, "title");
    // A new address gets the next id. url_bytes points at the map's key, which unordered_map keeps
    // in place across rehashing.
    const auto [found, is_new] = _by_url.try_emplace(url, int(_entries.size()));
    const int id = found->second;
    if (is_new)
        _entries.push_back({&found->first, {}, 0, 0, false, 0, 0});
    Entry &entry = _entries[std::size_t(id)];
    if (!entry.alive) {
        // New, or back after its address was deleted (its old text went
        // stale then): counted afresh.
        entry.alive = true;
        // A revived entry starts its visit count over instead of adding to the count from before
        // its deletion.
        entry.visits = 0;
        entry.title_bytes = title;
        _set_text(entry, id, url);
    } else if (entry.title_bytes != title) {
        // The newest visit's title is the one shown and searched.
        _stale_text_bytes += _text_of(entry).size() + 1;
        // The old text and its line feed stay in the buffer as stale bytes; _set_text appends a
        // fresh segment.
        entry.title_bytes = title;
        _set_text(entry, id, url);
    }
    ++entry.visits;
    entry.last_visit = place;
    // This visit's slot becomes the entry's current one, and any earlier slot for this id turns
    // stale.
    entry.order_at = _order.size();
    _order.push_back(id);

    // The buffer is rewritten only when the stale part is both over 1 MiB and over half the
    // buffer, for example 1.5 MiB stale out of 2 MiB.
    if (_stale_text_bytes > 1024 * 1024 && _stale_text_bytes > _texts.size() / 2)
        _compact_texts();
    // Every visit to a known address leaves a stale slot behind.
    if (_order.size() > 64 && _order.size() > 2 * _entries.size()) {
        // The oldest-first order is kept, with only each living entry's current slot, and order_at
        // is renumbered. For example, 100 slots for 40 entries shrink to at most 40.
        std::vector<int> kept;
        kept.reserve(_entries.size());
        for (std::size_t slot = 0; slot < _order.size(); ++slot) {
            Entry &owner = _entries[std::size_t(_order[slot])];
            if (owner.alive && owner.order_at == slot) {
                owner.order_at = kept.size();
                kept.push_back(_order[slot]);
            }
        }
        _order = std::move(kept);
    }
}

void HistoryIndex::_compact_texts()
{
    std::string texts;
    texts.reserve(_texts.size() - _stale_text_bytes);
    std::vector<std::size_t> starts;
    std::vector<int> owners;
    for (std::size_t segment = 0; segment < _text_starts.size(); ++segment) {
        Entry &owner = _entries[std::size_t(_text_owners[segment])];
        // This skips deleted entries and segments whose owner has since moved to a newer text.
        if (!owner.alive || owner.text_at != _text_starts[segment])
            continue;
        // This still reads the old _texts, which is replaced only after the loop.
        const std::string_view text = _text_of(owner);
        owner.text_at = texts.size();
        starts.push_back(texts.size());
        owners.push_back(_text_owners[segment]);
        texts.append(text);
        texts += '\n';
    }
    _texts = std::move(texts);
    _text_starts = std::move(starts);
    _text_owners = std::move(owners);
    _stale_text_bytes = 0;
}

void HistoryIndex::remove_url(const std::string &url)
{
    // The entry stays in _entries and _by_url, so ids stay stable, find still returns it, and a
    // later append revives it.
    const auto found = _by_url.find(url);
    if (found == _by_url.end())
        return;
    Entry &entry = _entries[std::size_t(found->second)];
    if (!entry.alive)
        return;
    entry.alive = false;
    // Nothing is compacted here; the check waits for the next append.
    _stale_text_bytes += _text_of(entry).size() + 1;
}

int HistoryIndex::find(const QString &url) const
{
    const auto found = _by_url.find(url.toStdString());
    return found == _by_url.end() ? -1 : found->second;
}

std::vector<int> HistoryIndex::newest_first() const
{
    std::vector<int> ids;
    ids.reserve(_entries.size());
    // The loop walks from the newest slot backward, and `slot-- > 0` stops at 0 without the
    // unsigned index wrapping around.
    for (std::size_t slot = _order.size(); slot-- > 0;) {
        const Entry &owner = _entries[std::size_t(_order[slot])];
        // Only an entry's current slot counts, so each address is listed once.
        if (owner.alive && owner.order_at == slot)
            ids.push_back(_order[slot]);
    }
    return ids;
}

std::vector<char> HistoryIndex::matching(const std::vector<std::string> &words) const
{
    std::vector<char> hits(_entries.size(), 0);
    if (words.empty()) {
        for (std::size_t id = 0; id < _entries.size(); ++id)
            hits[id] = _entries[id].alive;
        return hits;
    }
    // The longest word is met least often: it walks the buffer, the others
    // are checked only in the texts where it was found.
    const std::size_t lead = std::size_t(
        std::max_element(words.begin(), words.end(),
                         [](const std::string &a, const std::string &b) { return a.size() < b.size(); })
        - words.begin());
    // With several words of the longest length, max_element takes the first of them.
    const WordFinder finder(words[lead]);
    const std::string_view texts(_texts);
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = finder.find(texts, from);
        if (at == std::string_view::npos)
            break;
        // upper_bound finds the first start after `at`, and one less gives the segment holding it.
        // For example, with starts {0, 20, 45} and at 30, the result is segment 1.
        const std::size_t segment =
            std::size_t(std::upper_bound(_text_starts.begin(), _text_starts.end(), at) - _text_starts.begin() - 1);
        const std::size_t start = _text_starts[segment];
        // `end` is that segment's line feed: one before the next start, or the buffer's last byte.
        const std::size_t end = segment + 1 < _text_starts.size() ? _text_starts[segment + 1] - 1 : texts.size() - 1;
        const int id = _text_owners[segment];
        const Entry &owner = _entries[std::size_t(id)];
        // Because no word holds a line feed, a hit never spans two texts; stale segments are
        // skipped.
        if (owner.alive && owner.text_at == start && holds_all(texts.substr(start, end - start), words, lead))
            hits[std::size_t(id)] = 1;
        // The search jumps past this text, since one hit per text is enough to decide it.
        from = end + 1;
    }
    return hits;
}

bool HistoryIndex::matches(int id, const std::vector<std::string> &words) const
{
    const Entry &owner = _entries[std::size_t(id)];
    // `id` must be a valid index. Skipping words.size() tests every word, so with no words every
    // living entry matches.
    return owner.alive && holds_all(_text_of(owner), words, words.size());
}

} // namespace quorvel
