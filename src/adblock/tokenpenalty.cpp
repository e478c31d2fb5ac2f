// The table of penalised tokens, made once per process.
#include "adblock/tokenpenalty.h"

#include "adblock/hashing.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace adblock {

namespace {

// Tokens that most URLs contain.
constexpr std::string_view COMMON_TOKENS[] = {
    "http", "https", "www", "com", "js", "net", "org", "html", "htm", "php", "css", "jpg", "jpeg",
    "png", "gif", "svg", "webp", "json", "static", "cdn", "img", "images", "assets", "media",
    "content", "api", "v1", "v2", "min", "index", "co", "uk", "de", "io", "ws", "wss",
};

struct PenaltyEntry
{
    std::uint32_t hash;
    std::uint32_t penalty;
};

std::vector<PenaltyEntry> make_penalties()
{
    std::vector<PenaltyEntry> table;
    const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789%";
    for (const char a : chars) {
        table.push_back({token_hash(std::string(1, a)), static_cast<std::uint32_t>(ONE_CHAR_PENALTY)});
        for (const char b : chars)
            table.push_back({token_hash(std::string{a, b}), static_cast<std::uint32_t>(TWO_CHAR_PENALTY)});
    }
    for (const std::string_view token : COMMON_TOKENS)
        table.push_back({token_hash(token), static_cast<std::uint32_t>(COMMON_TOKEN_PENALTY)});
    // A common token may also be two letters long: the larger penalty wins.
    std::stable_sort(table.begin(), table.end(), [](const PenaltyEntry &a, const PenaltyEntry &b) {
        return a.hash < b.hash || (a.hash == b.hash && a.penalty > b.penalty);
    });
    table.erase(std::unique(table.begin(), table.end(),
                            [](const PenaltyEntry &a, const PenaltyEntry &b) { return a.hash == b.hash; }),
                table.end());
    return table;
}

// Looked up for every token of every filter at build time: an open
// addressing table, a third full, instead of a search of the sorted list.
class PenaltyTable
{
public:
    PenaltyTable()
    {
        for (const PenaltyEntry &entry : make_penalties()) {
            std::size_t slot = _slot_of(entry.hash);
            while (_slots[slot].hash != 0)
                slot = (slot + 1) & (SIZE - 1);
            _slots[slot] = entry;
        }
    }
    std::uint32_t penalty(std::uint32_t token) const
    {
        for (std::size_t slot = _slot_of(token);; slot = (slot + 1) & (SIZE - 1)) {
            if (_slots[slot].hash == token)
                return _slots[slot].penalty;
            if (_slots[slot].hash == 0)
                return 0;
        }
    }

private:
    static constexpr std::size_t SIZE = 4096; // over twice the 1,400 entries
    static std::size_t _slot_of(std::uint32_t token) { return (token * 0x9e3779b1u) >> 20; }
    PenaltyEntry _slots[SIZE] = {};
};

} // namespace

std::uint64_t token_penalty(std::uint32_t token)
{
    static const PenaltyTable penalties;
    return penalties.penalty(token);
}

} // namespace adblock
