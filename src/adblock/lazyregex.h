// A filter's regular expression ("/.../"), compiled with PCRE2 only when a
// request first reaches it: most of a list's expressions are never needed,
// and compiling all of them would dominate the engine's build. PCRE2 rather
// than std::regex because the latter recurses once per character and
// overflows the stack on long URLs, and is orders of magnitude slower. The
// expressions are JavaScript's; the options below keep PCRE2 close to it.
// Compiling is guarded by a once-flag, so concurrent checks stay safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace adblock {

// The worst case of one expression on one address, whatever both are.
// Addresses beyond 8 KB are refused by most servers (Apache's and nginx's
// default request-line limits), so a longer one is a made-up or data
// address, and what decides a filter (scheme, host, path) lies in its
// first few hundred bytes; the rest is only seen by plain patterns.
inline constexpr std::size_t MAX_REGEX_SUBJECT = 8 * 1024;
// Per start position (PCRE2 counts afresh at each): far above what an
// expression needs on a real address, about 10 us of backtracking.
inline constexpr std::uint32_t MATCH_LIMIT_PER_START = 2000;
inline constexpr std::uint32_t DEPTH_LIMIT = 2000;
// Start positions per PCRE2 call, and the time after which an expression
// that has not matched yet is taken not to match: together about 1 ms.
inline constexpr std::size_t STARTS_PER_BATCH = 64;
inline constexpr std::chrono::microseconds REGEX_TIME_BUDGET{500};

class LazyRegex
{
public:
    // What matching needs besides the expression (match data, limits, a
    // JIT stack), made on the first match and then kept, so that a match
    // allocates nothing. One state serves the matches of one thread at a
    // time, whichever expression they are of.
    class MatchState
    {
    public:
        MatchState() = default;
        ~MatchState();
        MatchState(MatchState &&other) noexcept;
        MatchState &operator=(MatchState &&other) noexcept;
        MatchState(const MatchState &) = delete;
        MatchState &operator=(const MatchState &) = delete;

    private:
        friend class LazyRegex;
        // False when PCRE2 could not make what matching needs.
        bool _prepare();
        void _free() noexcept;

        bool _prepared = false;
        pcre2_real_match_data_8 *_data = nullptr;
        pcre2_real_match_context_8 *_context = nullptr;
        pcre2_real_jit_stack_8 *_jit_stack = nullptr;
    };

    LazyRegex(std::string_view source, bool match_case) : _source(source), _match_case(match_case) {}
    ~LazyRegex();
    LazyRegex(const LazyRegex &) = delete;
    LazyRegex &operator=(const LazyRegex &) = delete;

    // False for an expression that does not compile, and when matching
    // gives up at PCRE2's limits or the time budget (a URL built to make
    // it backtrack). Sees the first MAX_REGEX_SUBJECT bytes of the URL.
    bool matches(std::string_view url, MatchState &state) const;

    // Whether the expression failed to compile; compiles it if not yet.
    bool failed() const;

private:
    void _compile() const;

    std::string_view _source;
    bool _match_case;
    mutable std::once_flag _once;
    mutable pcre2_real_code_8 *_code = nullptr;
    // The hash of the last address that took more than one batch (low bit
    // cleared) with the answer in the low bit; 0 for none.
    mutable std::atomic<std::uint64_t> _last_long_answer{0};
};

// Appends the hashes of the tokens every URL the expression matches must
// contain: literal runs outside groups, bounded on both sides by literal
// separators or by "^"/"$" at the expression's edges, with no quantifier
// on them. None when the top level has an alternation.
void regex_tokens(std::string_view source, std::pmr::vector<std::uint32_t> &tokens);

} // namespace adblock
