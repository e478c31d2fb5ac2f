// Lazily compiled PCRE2 expressions and their tokens.
#include "adblock/lazyregex.h"

#include "adblock/hashing.h"
#include "adblock/url.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace adblock {

bool LazyRegex::MatchState::_prepare()
{
    if (!_prepared) {
        _prepared = true;
        _data = pcre2_match_data_create(1, nullptr);
        _context = pcre2_match_context_create(nullptr);
        if (_context) {
            // Bounds on backtracking: an expression that needs more on some
            // URL is taken not to match it, instead of stalling the browser.
            // PCRE2 applies them afresh at every start position, hence the
            // time budget in matches().
            pcre2_set_match_limit(_context, MATCH_LIMIT_PER_START);
            pcre2_set_depth_limit(_context, DEPTH_LIMIT);
            pcre2_set_heap_limit(_context, 16 * 1024); // KiB
            _jit_stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
            if (_jit_stack)
                pcre2_jit_stack_assign(_context, nullptr, _jit_stack);
        }
    }
    return _data && _context;
}

void LazyRegex::MatchState::_free() noexcept
{
    pcre2_jit_stack_free(_jit_stack);
    pcre2_match_context_free(_context);
    pcre2_match_data_free(_data);
}

LazyRegex::MatchState::~MatchState()
{
    _free();
}

LazyRegex::MatchState::MatchState(MatchState &&other) noexcept
    : _prepared(std::exchange(other._prepared, false)), _data(std::exchange(other._data, nullptr)),
      _context(std::exchange(other._context, nullptr)), _jit_stack(std::exchange(other._jit_stack, nullptr))
{
}

LazyRegex::MatchState &LazyRegex::MatchState::operator=(MatchState &&other) noexcept
{
    if (this != &other) {
        _free();
        _prepared = std::exchange(other._prepared, false);
        _data = std::exchange(other._data, nullptr);
        _context = std::exchange(other._context, nullptr);
        _jit_stack = std::exchange(other._jit_stack, nullptr);
    }
    return *this;
}

LazyRegex::~LazyRegex()
{
    pcre2_code_free(_code);
}

void LazyRegex::_compile() const
{
    std::call_once(_once, [this] {
        // JavaScript semantics where PCRE2 differs by default: "$" only at
        // the very end, "\u" and "\x" escapes as JavaScript reads them.
        std::uint32_t flags = PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_NEVER_BACKSLASH_C
                            | PCRE2_USE_OFFSET_LIMIT;
        if (!_match_case)
            flags |= PCRE2_CASELESS;
        int error = 0;
        PCRE2_SIZE offset = 0;
        _code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(_source.data()), _source.size(), flags,
                              &error, &offset, nullptr);
        if (_code)
            pcre2_jit_compile(_code, PCRE2_JIT_COMPLETE); // the interpreter serves if JIT is unavailable
    });
}

bool LazyRegex::failed() const
{
    _compile();
    return _code == nullptr;
}

bool LazyRegex::matches(std::string_view url, MatchState &state) const
{
    _compile();
    if (!_code || !state._prepare())
        return false;
    std::uint32_t options = 0;
    if (url.size() > MAX_REGEX_SUBJECT) {
        // The address goes on past what is looked at, so its end is not
        // here: "$" must not match.
        url = url.substr(0, MAX_REGEX_SUBJECT);
        options |= PCRE2_NOTEOL;
    }
    // The start positions are tried a batch at a time, with the clock read
    // between batches: the match limit holds per start position only, so
    // one call over a long address could still take seconds.
    //
    // An answer that took more than one batch is kept for the next check of
    // the same address: the budget makes such an answer depend on the
    // machine's load, and a second check must not answer otherwise (the
    // same address is usually asked about again at once, by a reload).
    const bool long_subject = url.size() > STARTS_PER_BATCH;
    // An address cut short is another subject than its first part alone.
    const std::uint64_t cut_mark = options & PCRE2_NOTEOL ? 0x9e3779b97f4a7c15u : 0;
    const std::uint64_t key =
        long_subject ? (std::hash<std::string_view>{}(url) ^ cut_mark) & ~std::uint64_t(1) : 0;
    if (long_subject) {
        const std::uint64_t kept = _last_long_answer.load(std::memory_order_relaxed);
        if (kept != 0 && (kept & ~std::uint64_t(1)) == key)
            return (kept & 1) != 0;
    }
    const auto keep = [this, long_subject, key](bool answer) {
        if (long_subject && key != 0)
            _last_long_answer.store(key | (answer ? 1 : 0), std::memory_order_relaxed);
        return answer;
    };
    const auto deadline = std::chrono::steady_clock::now() + REGEX_TIME_BUDGET;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(url.data());
    for (PCRE2_SIZE start = 0;; start += STARTS_PER_BATCH) {
        pcre2_set_offset_limit(state._context, start + STARTS_PER_BATCH - 1);
        int rc = pcre2_match(_code, subject, url.size(), start, options, state._data, state._context);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(_code, subject, url.size(), start, options | PCRE2_NO_JIT, state._data,
                             state._context);
        if (rc >= 0)
            return keep(true);
        if (rc != PCRE2_ERROR_NOMATCH || start + STARTS_PER_BATCH > url.size())
            return keep(false);
        if (std::chrono::steady_clock::now() >= deadline)
            return keep(false);
    }
}

namespace {

enum class AtomKind : std::uint8_t { TokenChar, Boundary, Unknown };

struct Atom
{
    AtomKind kind;
    char c;
};

bool is_hex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Skips past a closing character, from i; returns the index after it, or
// the end.
std::size_t skip_past(std::string_view s, std::size_t i, char closing)
{
    while (i < s.size() && s[i] != closing)
        ++i;
    return i < s.size() ? i + 1 : s.size();
}

// Index after an escape starting at s[i] == '\\', and whether it stands
// for one literal character (set in literal).
std::size_t read_escape(std::string_view s, std::size_t i, char &literal, bool &is_literal)
{
    is_literal = false;
    if (i + 1 >= s.size())
        return s.size();
    const char d = s[i + 1];
    std::size_t next = i + 2;
    if (!std::isalnum(static_cast<unsigned char>(d))) {
        literal = d;
        is_literal = true;
        return next;
    }
    switch (d) {
    case 'x':
        for (int k = 0; k < 2 && next < s.size() && is_hex(s[next]); ++k)
            ++next;
        return next;
    case 'u':
        if (next < s.size() && s[next] == '{')
            return skip_past(s, next, '}');
        for (int k = 0; k < 4 && next < s.size() && is_hex(s[next]); ++k)
            ++next;
        return next;
    case 'c':
        return next < s.size() ? next + 1 : next;
    case 'p':
    case 'P':
        if (next < s.size() && s[next] == '{')
            return skip_past(s, next, '}');
        return next;
    case 'k':
        if (next < s.size() && s[next] == '<')
            return skip_past(s, next, '>');
        return next;
    default:
        while (std::isdigit(static_cast<unsigned char>(d)) && next < s.size()
               && std::isdigit(static_cast<unsigned char>(s[next])))
            ++next; // a back-reference's further digits
        return next;
    }
}

// Index after a character class starting at s[i] == '['.
std::size_t skip_class(std::string_view s, std::size_t i)
{
    ++i;
    if (i < s.size() && s[i] == '^')
        ++i;
    if (i < s.size() && s[i] == ']')
        ++i; // a leading ']' is literal
    while (i < s.size() && s[i] != ']') {
        i += s[i] == '\\' ? 2 : 1;
    }
    return i < s.size() ? i + 1 : s.size();
}

bool is_counted_quantifier(std::string_view s, std::size_t i, std::size_t &end)
{
    // "{n}", "{n,}", "{n,m}"
    std::size_t j = i + 1;
    const std::size_t digits_start = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
        ++j;
    if (j == digits_start)
        return false;
    if (j < s.size() && s[j] == ',') {
        ++j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j;
    }
    if (j >= s.size() || s[j] != '}')
        return false;
    end = j + 1;
    return true;
}

} // namespace

void regex_tokens(std::string_view s, std::pmr::vector<std::uint32_t> &tokens)
{
    // Read the expression into atoms: a literal token character, a literal
    // that is no token character (a boundary), or anything else. At most
    // one per character; taken from where the tokens are (a build's arena),
    // so that the list's expressions cost no allocation each.
    std::pmr::vector<Atom> atoms(tokens.get_allocator());
    atoms.reserve(s.size());
    int depth = 0;
    std::size_t i = 0;
    const auto push = [&](AtomKind kind, char c) {
        atoms.push_back({depth > 0 ? AtomKind::Unknown : kind, c});
    };
    const auto unknown_previous = [&] {
        if (!atoms.empty())
            atoms.back().kind = AtomKind::Unknown;
    };
    while (i < s.size()) {
        const char c = s[i];
        switch (c) {
        case '\\': {
            char literal = 0;
            bool is_literal = false;
            i = read_escape(s, i, literal, is_literal);
            if (is_literal)
                push(is_token_char(static_cast<unsigned char>(literal)) ? AtomKind::TokenChar
                                                                        : AtomKind::Boundary,
                     to_lower_ascii(literal));
            else
                push(AtomKind::Unknown, 0);
            continue;
        }
        case '[':
            i = skip_class(s, i);
            push(AtomKind::Unknown, 0);
            continue;
        case '(':
            push(AtomKind::Unknown, 0);
            ++depth;
            ++i;
            continue;
        case ')':
            if (depth > 0)
                --depth;
            push(AtomKind::Unknown, 0);
            ++i;
            continue;
        case '|':
            if (depth == 0)
                return; // no token is common to all branches
            push(AtomKind::Unknown, 0);
            ++i;
            continue;
        case '.':
            push(AtomKind::Unknown, 0);
            ++i;
            continue;
        case '^':
            push(i == 0 ? AtomKind::Boundary : AtomKind::Unknown, 0);
            ++i;
            continue;
        case '$':
            push(i + 1 == s.size() ? AtomKind::Boundary : AtomKind::Unknown, 0);
            ++i;
            continue;
        case '*':
        case '+':
        case '?':
            unknown_previous();
            push(AtomKind::Unknown, 0);
            ++i;
            continue;
        case '{': {
            std::size_t end = 0;
            if (is_counted_quantifier(s, i, end)) {
                unknown_previous();
                i = end;
            } else {
                ++i;
            }
            push(AtomKind::Unknown, 0);
            continue;
        }
        default:
            push(is_token_char(static_cast<unsigned char>(c)) ? AtomKind::TokenChar : AtomKind::Boundary,
                 to_lower_ascii(c));
            ++i;
            continue;
        }
    }

    // Runs of token characters with a boundary on each side.
    std::size_t k = 0;
    while (k < atoms.size()) {
        if (atoms[k].kind != AtomKind::TokenChar) {
            ++k;
            continue;
        }
        const std::size_t start = k;
        std::string token;
        while (k < atoms.size() && atoms[k].kind == AtomKind::TokenChar)
            token += atoms[k++].c;
        const bool left = start > 0 && atoms[start - 1].kind == AtomKind::Boundary;
        const bool right = k < atoms.size() && atoms[k].kind == AtomKind::Boundary;
        if (left && right)
            tokens.push_back(token_hash(token));
    }
}

} // namespace adblock
