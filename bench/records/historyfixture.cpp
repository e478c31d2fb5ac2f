/*
 * Builds a reproducible list of fake browsing records from a fixed seed: new visits get a URL
 * under one of 300 generated sites, a title and a February time. After the first eleven entries,
 * about one visit in three copies an earlier record with a March time instead.
 */
#include "historyfixture.h"

#include <random>
#include <string>
#include <vector>

namespace benchfixture {

namespace {

const char *const WORDS[] = {"news",    "weather", "recipe", "café",    "football", "review",
                             "python",  "linux",   "guide",  "market",  "travel",   "music",
                             "garden",  "science", "forum",  "release", "video",    "history",
                             "crème",   "bicycle", "map",    "school",  "energy",   "jobs"};
constexpr int WORD_COUNT = int(sizeof(WORDS) / sizeof(WORDS[0]));

} // namespace

quorvel::RecordList history(int entries)
{
    std::mt19937 random(20240611u);
    std::vector<std::string> sites;
    // The index suffix keeps the 300 sites distinct although the words repeat every WORD_COUNT
    // entries, e.g. i=25 gives "weather25".
    for (int i = 0; i < 300; ++i)
        sites.push_back("https://" + std::string(WORDS[i % WORD_COUNT]) + std::to_string(i)
                        + ".example.org/");
    quorvel::RecordList records;
    records.reserve(std::size_t(entries));
    for (int i = 0; i < entries; ++i) {
        // Requiring i > 10 means records already holds i entries, so the modulo below never
        // divides by zero.
        if (i > 10 && random() % 3 == 0) {
            // A return visit: an earlier address with a fresh time.
            auto again = records[random() % records.size()];
            // Day 10 + i % 18 stays within 10..27.
            again["time"] = "2025-03-" + std::to_string(10 + i % 18) + "T12:00:00";
            records.push_back(std::move(again));
            continue;
        }
        const std::string &site = sites[random() % sites.size()];
        const char *first = WORDS[random() % WORD_COUNT];
        const char *second = WORDS[random() % WORD_COUNT];
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        record["url"] = site + first + "/" + second + "-" + std::to_string(i) + "?page="
            + std::to_string(random() % 40);
        record["title"] = std::string(first) + " and " + second + " – page " + std::to_string(i);
        // Minutes 10 + i % 50 span 10..59, and 100000 + i % 900000 always has six digits.
        record["time"] = "2025-02-" + std::to_string(10 + i % 18) + "T09:"
            + std::to_string(10 + i % 50) + ":00." + std::to_string(100000 + i % 900000);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace benchfixture
