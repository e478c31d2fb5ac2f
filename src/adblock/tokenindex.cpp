// Looking a request's tokens and page hosts up in the token index.
#include "adblock/tokenindex.h"

#include "adblock/bytescan.h"
#include "adblock/hosthashes.h"

namespace adblock {

const std::vector<TokenIndex::Found> &TokenIndex::find_keys(const Request &request, Scratch &scratch,
                                                            std::size_t &count) const
{
    // A URL repeats tokens ("com", "www", a host in its query); each key is
    // offered once, with the places it occurs. The entry of a key seen
    // before in this request is remembered in a small table of the scratch
    // indexed by its slot and stamped with the request's number, so that
    // telling a repeat from a new key takes no scan and no branch (which
    // one it is cannot be predicted). A key whose table place another has
    // taken starts an entry of its own, which still covers all of its
    // places between the entries.
    std::vector<Found> &found = scratch.found;
    Scratch::Seen &seen = scratch.seen;
    count = 0;
    if (_key_count == 0)
        return found;
    const std::size_t most = request.token_count() + 2 * HostHashes::MAX_LABELS;
    if (found.size() < most)
        found.resize(most);
    if (++seen.request == 0) {
        // The stamps wrapped: the old ones could pass for this request's.
        seen = Scratch::Seen();
        seen.request = 1;
    }
    const std::uint32_t stamp = seen.request;
    Found *out = found.data();
    const Slot *slots = _slots.data();
    const std::uint32_t *tokens = request.tokens();
    const std::uint32_t *positions = request.token_positions();
    // The slot table, the candidates and the filters are megabytes, read
    // at random: their lines are asked for ahead, so that the misses of
    // one key overlap those of the others rather than wait on them (and
    // on the branches between).
    for (std::size_t i = 0; i < request.token_count(); ++i)
        prefetch(&slots[_slot_of(tokens[i])]);
    for (std::size_t i = 0; i < request.token_count(); ++i) {
        const Slot *slot = _find(tokens[i]);
        if (!slot)
            continue;
        prefetch(&_candidates[slot->begin]);
        prefetch(&_filters[slot->begin]);
        Scratch::SeenEntry &mark = seen.at[static_cast<std::size_t>(slot - slots) & 255];
        // Any entry a mark names is inside the buffer, which only grows.
        const bool repeat = (mark.request == stamp) & (out[mark.entry].slot == slot);
        // A select, not a branch: which of the two it is cannot be predicted.
        const std::size_t keep = 0 - static_cast<std::size_t>(repeat);
        const std::size_t entry = (mark.entry & keep) | (count & ~keep);
        count += !repeat;
        mark.request = stamp;
        mark.entry = static_cast<std::uint32_t>(entry);
        Found &hit = out[entry];
        const std::uint32_t places = repeat ? hit.place_count : 0;
        hit.slot = slot;
        hit.places[places < Request::MAX_PLACES ? places : Request::MAX_PLACES] = positions[i];
        hit.place_count = places + 1;
    }
    if (_has_host_keys) {
        if (const HostHashes *page = request.source_hashes()) {
            // The page's keys are the same for all of its requests: they
            // are looked up again only when the page changes.
            Scratch::PageKeys &page_keys = scratch.page_keys;
            if (page_keys.page != page || page_keys.generation != page->generation()) {
                page_keys.page = page;
                page_keys.generation = page->generation();
                page_keys.host_slots.clear();
                const auto add_host = [&](std::uint64_t hash) {
                    const std::uint32_t key = host_key(hash);
                    if (!_key_filter.may_contain(key))
                        return;
                    if (const Slot *slot = _find(key))
                        page_keys.host_slots.push_back(slot);
                };
                for (std::size_t i = 0; i < page->suffix_count(); ++i)
                    add_host(page->suffixes()[i]);
                for (std::size_t i = 0; i < page->entity_count(); ++i)
                    add_host(page->entities()[i]);
            }
            for (const Slot *slot : page_keys.host_slots) {
                out[count].slot = slot;
                out[count++].place_count = 0;
            }
        }
    }
    return found;
}

} // namespace adblock
