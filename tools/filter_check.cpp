// quorvel-filter-check: runs the filter engine over a file of requests.
//
//   quorvel-filter-check LIST REQUESTS.tsv [--stats] [--counts] [--explain]
//   quorvel-filter-check LIST --hide PAGES.txt [--stats] [--counts]
//
// LIST is a filter list (EasyList syntax). REQUESTS.tsv has a header line,
// then one request per line: url, source_url and an optional type (default
// "other"), separated by tabs. Prints one decision per request, in input
// order: "1" blocked, "0" not. --explain adds, after a tab, the filter that
// decided (the exception, when one spared the request). --stats also
// prints to stderr the median build time of 7 builds, the mean check time
// per request (median of 5 passes), the number blocked and the engine's
// memory after the build. --counts prints to stderr what the list held and
// the filters dropped by reason.
//
// With --hide, PAGES.txt has one page address per line; for each page one
// line is printed: the address, a tab, the selectors of the rules naming
// the page's host or entity (exceptions taken out) as a JSON array sorted
// by byte value, a tab, and "1" or "0" for whether generic rules apply to
// the page. --stats then also prints the mean look-up time per page
// (hide_us, median of 5 passes) and the element-hiding rules by kind and
// those skipped by reason.
#include "adblock/engine.h"
#include "adblock/hugepages.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the requests file. The views point into the file text, which must outlive them.
struct RequestLine
{
    std::string_view url;
    std::string_view source_url;
    std::string_view type;
};

bool read_file(const char *path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Moving out of the stream avoids a second copy of the whole file.
    out = std::move(buffer).str();
    // Only a read error fails here; reaching the end of the file does not.
    return !in.bad();
}

std::vector<RequestLine> parse_requests(std::string_view text)
{
    std::vector<RequestLine> requests;
    // The first line is the column header and is skipped whatever it holds, even when it is empty.
    bool header = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // With no newline left, the rest is the last line and text becomes empty, ending the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Drops the \r of a Windows line end.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        if (line.empty())
            continue;
        RequestLine request;
        const std::size_t tab1 = line.find('\t');
        // Without a tab the whole line is the url, and source_url stays empty.
        request.url = line.substr(0, tab1);
        if (tab1 != std::string_view::npos) {
            const std::string_view rest = line.substr(tab1 + 1);
            const std::size_t tab2 = rest.find('\t');
            request.source_url = rest.substr(0, tab2);
            if (tab2 != std::string_view::npos)
                request.type = rest.substr(tab2 + 1);
        }
        // A missing or empty third column gives "other": the line "a\tb" yields url a, source_url
        // b, type other.
        if (request.type.empty())
            request.type = "other";
        requests.push_back(request);
    }
    return requests;
}

// Takes a copy in order to sort it. Of 5 values it returns the third smallest, of 4 the mean of
// the second and third. The callers pass 5 or 7 values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The heap in use, and the engine's large arrays mapped beside it.
std::size_t memory_in_use()
{
    // In glibc's mallinfo2, uordblks counts heap bytes in use and hblkhd counts blocks that malloc
    // mapped outside the heap.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + adblock::HugePages::mapped_bytes();
}

adblock::Engine build(const std::string &list)
{
    // The list text is parsed into a FilterSet, which the engine then takes over.
    adblock::FilterSet set;
    set.add_filters(list);
    return adblock::Engine(std::move(set));
}

int usage()
{
    std::fputs("usage: quorvel-filter-check LIST REQUESTS.tsv [--stats] [--counts] [--explain]\n"
               "       quorvel-filter-check LIST --hide PAGES.txt [--stats] [--counts]\n",
               stderr);
    // Exit status 2 for bad arguments, 1 for an unreadable file, 0 otherwise.
    return 2;
}

std::vector<std::string_view> parse_pages(std::string_view text)
{
    std::vector<std::string_view> pages;
    // Splits lines as parse_requests does, but with no header line. Blank lines are skipped.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            pages.push_back(line);
    }
    return pages;
}

void append_json_string(std::string &out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void print_cosmetic_counts(const adblock::FilterCounts &counts)
{
    // Every kind is printed, including index 0.
    for (std::size_t k = 0; k < adblock::COSMETIC_KIND_COUNT; ++k) {
        std::fprintf(stderr, "hiding (%s)=%zu\n",
                     std::string(adblock::cosmetic_kind_name(static_cast<adblock::CosmeticKind>(k))).c_str(),
                     counts.cosmetic_kinds[k]);
    }
    // Starts at 1, leaving index 0 out as the dropped counts in main do.
    for (std::size_t r = 1; r < adblock::COSMETIC_SKIP_COUNT; ++r) {
        std::fprintf(stderr, "hiding skipped (%s)=%zu\n",
                     std::string(adblock::cosmetic_skip_name(static_cast<adblock::CosmeticSkip>(r))).c_str(),
                     counts.cosmetic_skipped[r]);
    }
    std::fprintf(stderr, "page exceptions=%zu\n", counts.page_exceptions);
}

int run_hide(const adblock::Engine &engine, std::string_view pages_text, bool stats)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<std::string_view> pages = parse_pages(pages_text);
    std::string out;
    for (const std::string_view page : pages) {
        // Looked up once for the output; the timed passes below repeat the look-ups.
        const adblock::PageHiding hiding = engine.hiding_for(page);
        out.append(page);
        out += "\t[";
        for (std::size_t i = 0; i < hiding.selectors.size(); ++i) {
            if (i)
                out += ',';
            append_json_string(out, hiding.selectors[i]);
        }
        out += "]\t";
        // A page with selectors .a and #b and generic rules on prints: page, a tab, [".a","#b"], a
        // tab, and 1.
        out += hiding.generic ? '1' : '0';
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (stats) {
        std::vector<double> hide_us;
        for (int pass = 0; pass < 5; ++pass) {
            // Sums the selector counts so each timed look-up's result is used; the sum also feeds
            // the warning below.
            std::size_t sink = 0;
            const auto start = Clock::now();
            for (const std::string_view page : pages) {
                const adblock::PageHiding hiding = engine.hiding_for(page);
                sink += hiding.selectors.size() + hiding.generic_selectors.size();
            }
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            // The mean microseconds per page in this pass; an empty page list gives 0 instead of
            // dividing by zero.
            hide_us.push_back(pages.empty() ? 0.0 : us / static_cast<double>(pages.size()));
            // Printed once per pass when every page yielded no selectors at all.
            if (sink == 0 && !pages.empty())
                std::fputs("quorvel-filter-check: no selectors for any page\n", stderr);
        }
        std::fprintf(stderr, "hide_us=%.3f\n", median(hide_us));
        std::fprintf(stderr, "hiding rules=%zu\nkeyed generic=%zu\nunkeyed generic=%zu\n",
                     engine.stats().hiding_rules, engine.stats().keyed_generic, engine.stats().unkeyed_generic);
        print_cosmetic_counts(engine.counts());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *list_path = nullptr;
    const char *requests_path = nullptr;
    bool stats = false;
    bool counts_wanted = false;
    bool explain = false;
    const char *pages_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hide") == 0) {
            // --hide needs a following argument and may appear only once.
            if (i + 1 >= argc || pages_path)
                return usage();
            pages_path = argv[++i];
        } else if (std::strcmp(argv[i], "--stats") == 0)
            stats = true;
        else if (std::strcmp(argv[i], "--counts") == 0)
            counts_wanted = true;
        else if (std::strcmp(argv[i], "--explain") == 0)
            explain = true;
        else if (!list_path)
            list_path = argv[i];
        else if (!requests_path)
            requests_path = argv[i];
        else
            return usage();
    }
    // Exactly one of REQUESTS.tsv and --hide PAGES.txt must be given (the two null tests must
    // differ), and --explain goes only with requests.
    if (!list_path || (!requests_path) == (!pages_path) || (pages_path && explain))
        return usage();

    std::string list;
    std::string requests_text;
    if (!read_file(list_path, list)) {
        std::fprintf(stderr, "quorvel-filter-check: cannot read %s\n", list_path);
        return 1;
    }
    if (pages_path) {
        std::string pages_text;
        if (!read_file(pages_path, pages_text)) {
            std::fprintf(stderr, "quorvel-filter-check: cannot read %s\n", pages_path);
            return 1;
        }
        // In hide mode the engine is built once and its build is not timed.
        const adblock::Engine engine = build(list);
        const int status = run_hide(engine, pages_text, stats);
        if (counts_wanted)
            print_cosmetic_counts(engine.counts());
        return status;
    }
    if (!read_file(requests_path, requests_text)) {
        std::fprintf(stderr, "quorvel-filter-check: cannot read %s\n", requests_path);
        return 1;
    }
    // requests_text must stay alive from here on, because the parsed rows are views into it.
    const std::vector<RequestLine> requests = parse_requests(requests_text);

    using Clock = std::chrono::steady_clock;
    std::vector<double> build_ms;
    if (stats) {
        // Seven builds, each engine freed at the end of its iteration; only the time is kept.
        for (int run = 0; run < 7; ++run) {
            const auto start = Clock::now();
            const adblock::Engine engine = build(list);
            build_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }

    // Measured around the one engine kept for matching, after the timed builds were freed. A drop
    // in memory is reported as 0 below.
    const std::size_t memory_before = memory_in_use();
    const adblock::Engine engine = build(list);
    const std::size_t memory_after = memory_in_use();

    std::string out;
    // Two bytes per request without --explain: the digit and the newline.
    out.reserve(requests.size() * 2);
    std::size_t blocked = 0;
    for (const RequestLine &request : requests) {
        const adblock::MatchResult result = engine.match(request.url, request.source_url, request.type);
        const bool block = result.should_block();
        // The bool adds 0 or 1.
        blocked += block;
        out += block ? '1' : '0';
        if (explain) {
            // When both are set, the exception is the one shown, since it spared the request. With
            // neither, nothing follows the tab.
            const adblock::NetworkFilter *decider = result.exception ? result.exception : result.filter;
            out += '\t';
            if (decider)
                out.append(decider->text);
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);

    if (stats) {
        std::vector<double> check_us;
        // check() is what gets timed. Its summed results must match the blocked count from
        // match(), or a warning is printed for that pass.
        for (int pass = 0; pass < 5; ++pass) {
            std::size_t sink = 0;
            const auto start = Clock::now();
            for (const RequestLine &request : requests)
                sink += engine.check(request.url, request.source_url, request.type);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            check_us.push_back(requests.empty() ? 0.0 : us / static_cast<double>(requests.size()));
            if (sink != blocked)
                std::fputs("quorvel-filter-check: decisions changed between passes\n", stderr);
        }
        std::fprintf(stderr, "build_ms=%.2f\n", median(build_ms));
        std::fprintf(stderr, "check_us=%.3f\n", median(check_us));
        std::fprintf(stderr, "blocked=%zu\n", blocked);
        // The growth in MiB: 3145728 bytes prints as 3.00.
        std::fprintf(stderr, "memory_mb=%.2f\n",
                     static_cast<double>(memory_after > memory_before ? memory_after - memory_before : 0) / (1024.0 * 1024.0));
    }
    if (counts_wanted) {
        const adblock::FilterCounts &counts = engine.counts();
        std::fprintf(stderr, "lines=%zu\nnetwork=%zu\ncosmetic=%zu\ncomments=%zu\ndropped=%zu\n", counts.lines,
                     counts.network, counts.cosmetic, counts.comments, counts.dropped_total());
        // Starts at 1, so index 0 of the errors is not printed.
        for (std::size_t e = 1; e < adblock::FILTER_ERROR_COUNT; ++e) {
            std::fprintf(stderr, "dropped (%s)=%zu\n",
                         std::string(adblock::filter_error_name(static_cast<adblock::FilterError>(e))).c_str(),
                         counts.dropped[e]);
        }
        // Reported from the engine's stats rather than from the counts.
        std::fprintf(stderr, "cancelled by badfilter=%zu\n", engine.stats().cancelled_by_badfilter);
        print_cosmetic_counts(counts);
    }
    return 0;
}
