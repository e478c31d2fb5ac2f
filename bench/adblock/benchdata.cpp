// Reading the benchmark data from tests/data/adblock.
#include "benchdata.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_set>

namespace benchdata {

namespace {

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened ends the program
// with status 1 instead of giving empty data to time.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

const std::string &easylist_text()
{
    // A function-local static, so the file is read on the first call only and later calls share
    // that text.
    static const std::string text = read_file(QUORVEL_ADBLOCK_DATA_DIR "/easylist.txt");
    return text;
}

const std::vector<SampleRequest> &sample_requests()
{
    static const std::vector<SampleRequest> requests = [] {
        std::vector<SampleRequest> result;
        std::istringstream in(read_file(QUORVEL_ADBLOCK_DATA_DIR "/requests.tsv"));
        std::string line;
        // The first line is a header and is skipped.
        std::getline(in, line); // header
        while (std::getline(in, line)) {
            const std::size_t tab = line.find('\t');
            // Lines with no tab are dropped; everything after the first tab becomes source_url, so
            // "a\tb\tc" gives url "a" and source_url "b\tc".
            if (tab != std::string::npos)
                result.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
        return result;
    }();
    return requests;
}

const std::vector<std::string> &sample_pages()
{
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> result;
        std::unordered_set<std::string> seen;
        for (const SampleRequest &request : sample_requests()) {
            // insert's second is false for an address already seen, so each page is kept once;
            // empty sources are left out.
            if (!request.source_url.empty() && seen.insert(request.source_url).second)
                result.push_back(request.source_url);
        }
        return result;
    }();
    return pages;
}

adblock::Engine build_engine(const std::string &list_text)
{
    adblock::FilterSet set;
    // All filters are added before the set is moved into the Engine.
    set.add_filters(list_text);
    return adblock::Engine(std::move(set));
}

} // namespace benchdata
