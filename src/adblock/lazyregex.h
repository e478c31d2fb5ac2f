// A filter's regular expression ("/.../"), compiled with PCRE2 only when a
// request first reaches it: most of a list's expressions are never needed,
// and compiling all of them would dominate the engine's build. PCRE2 rather
// than std::regex because the latter recurses once per character and
// overflows the stack on long URLs, and is orders of magnitude slower. The
// expressions are JavaScript's; the options below keep PCRE2 close to it.
// Compiling is guarded by a once-flag, so concurrent checks stay safe.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace adblock {

class LazyRegex
{
public:
    LazyRegex(std::string_view source, bool match_case) : _source(source), _match_case(match_case) {}
    ~LazyRegex();
    LazyRegex(const LazyRegex &) = delete;
    LazyRegex &operator=(const LazyRegex &) = delete;

    // False for an expression that does not compile, and when matching
    // gives up at PCRE2's limits (a URL built to make it backtrack).
    bool matches(std::string_view url) const;

    // Whether the expression failed to compile; compiles it if not yet.
    bool failed() const;

private:
    void _compile() const;

    std::string_view _source;
    bool _match_case;
    mutable std::once_flag _once;
    mutable pcre2_real_code_8 *_code = nullptr;
};

// Appends the hashes of the tokens every URL the expression matches must
// contain: literal runs outside groups, bounded on both sides by literal
// separators or by "^"/"$" at the expression's edges, with no quantifier
// on them. None when the top level has an alternation.
void regex_tokens(std::string_view source, std::pmr::vector<std::uint32_t> &tokens);

} // namespace adblock
