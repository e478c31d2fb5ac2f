// What the URL bar offers for typed text, worked out from record lists:
// which records match, in which order, how many, and how the index follows
// a history that grows, shrinks or is replaced.
#include "records/historyindex.h"
#include "records/urlsuggestions.h"

#include <QTest>

#include <memory>

using namespace quorvel;

using nlohmann::ordered_json;

namespace {

// Builds one history or bookmark entry as a JSON object; ordered_json keeps "url" before "title"
// as they are inserted.
ordered_json record(const char *url, const char *title)
{
    ordered_json entry = ordered_json::object();
    entry["url"] = url;
    entry["title"] = title;
    return entry;
}

// Flattens the suggestions to their URLs and puts "*" before each bookmark, so one list comparison
// checks the order and where each entry came from.
QStringList urls_of(const QList<UrlSuggestion> &suggestions)
{
    QStringList urls;
    for (const UrlSuggestion &suggestion : suggestions)
        urls << (suggestion.bookmark ? "*" : "") + suggestion.url;
    return urls;
}

} // namespace

class TestUrlSuggestions : public QObject
{
    Q_OBJECT
private slots:
    void suggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("with_history");
        QTest::addColumn<QStringList>("expected");
        // Bookmarks first in file order, then history: most visits first,
        // the newer of two equal ones first.
        QTest::newRow("bookmarks then history by visits")
            << "example" << true
            << QStringList{"*https://book.example/", "https://often.example/", "https://recent.example/",
                           "https://old.example/"};
        QTest::newRow("no accent finds the accent") << "cafe" << true << QStringList{"https://recent.example/"};
        QTest::newRow("case and accent") << "CAFÉ" << true << QStringList{"https://recent.example/"};
        QTest::newRow("every word, any order") << "often example" << true << QStringList{"https://often.example/"};
        QTest::newRow("a bookmarked address is offered once") << "book" << true << QStringList{"*https://book.example/"};
        // With history turned off, only the bookmark is expected, even though every history
        // address also matches "example".
        QTest::newRow("private: bookmarks only") << "example" << false << QStringList{"*https://book.example/"};
        QTest::newRow("blank") << "  " << true << QStringList{};
        QTest::newRow("no match") << "zzz" << true << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QString, typed);
        QFETCH(bool, with_history);
        QFETCH(QStringList, expected);
        // Visit counts are Often 3, Recent 2, Old 1 and Book 1. So the first row expects often,
        // recent, old, and no second book entry. The plain string "a note" is not an object, and
        // no row expects anything from it.
        const RecordList history = {record("https://old.example/", "Old"),
                                    record("https://often.example/", "Often"),
                                    record("https://book.example/", "Book in history"),
                                    record("https://often.example/", "Often"),
                                    ordered_json("a note"),
                                    record("https://often.example/", "Often"),
                                    record("https://recent.example/", "Café"),
                                    record("https://recent.example/", "Café")};
        UrlSuggestions suggestions;
        const auto index = std::make_shared<HistoryIndex>();
        // The second argument stays 1 while the list only grows. The last test raises it to 2
        // after an erase.
        index->follow(history, 1);
        suggestions.use_history(index);
        // The empty array beside the bookmark yields nothing in any expected list.
        suggestions.update_bookmarks({record("https://book.example/", "Book"), ordered_json::array()});
        QCOMPARE(urls_of(suggestions.suggest(typed, with_history)), expected);
    }

    // Thirty addresses with one visit each match "site", and the first three are also bookmarks.
    // The result is capped at MAX_SUGGESTIONS.
    void atMostEight()
    {
        RecordList history;
        for (int i = 0; i < 30; ++i)
            history.push_back(record(("https://site" + std::to_string(i) + ".example/").c_str(), "Site"));
        RecordList bookmarks(history.begin(), history.begin() + 3);
        UrlSuggestions suggestions;
        const auto index = std::make_shared<HistoryIndex>();
        index->follow(history, 1);
        suggestions.use_history(index);
        suggestions.update_bookmarks(bookmarks);
        const QList<UrlSuggestion> found = suggestions.suggest("site", true);
        QCOMPARE(found.size(), UrlSuggestions::MAX_SUGGESTIONS);
        // The three bookmarks lead in file order, so index 2 is site2 with its bookmark flag set.
        QCOMPARE(found[2], (UrlSuggestion{"https://site2.example/", "Site", true}));
        // Then the newest visits, as every address was visited once.
        QCOMPARE(found[3].url, QStringLiteral("https://site29.example/"));
    }

    // Appended visits are read on top of the index; any other change (a
    // deleted address, another file) starts it over.
    void indexFollowsTheHistory()
    {
        RecordList history = {record("https://a.example/", "Alpha")};
        UrlSuggestions suggestions;
        // One index throughout, brought up to the list before each search.
        const auto index = std::make_shared<HistoryIndex>();
        // Each step brings the shared index up to the list and hands it to the suggestions again
        // before searching.
        const auto follow = [&](quint64 reloads) {
            index->follow(history, reloads);
            suggestions.use_history(index);
        };
        follow(1);
        QCOMPARE(urls_of(suggestions.suggest("alpha", true)), QStringList{"https://a.example/"});

        // Another visit to a.example under a new title: afterwards "alpha" no longer finds
        // a.example, so its newest title is the one matched.
        history.push_back(record("https://a.example/", "Renamed"));
        history.push_back(record("https://b.example/", "Alpha beta"));
        follow(1);
        QCOMPARE(urls_of(suggestions.suggest("alpha", true)), QStringList{"https://b.example/"});
        QCOMPARE(urls_of(suggestions.suggest("renamed", true)), QStringList{"https://a.example/"});

        // Removes the b.example entry at position 2. With the second argument raised to 2, "beta"
        // finds nothing and only a.example remains, not a stale b.
        history.erase(history.begin() + 2);
        follow(2);
        QCOMPARE(urls_of(suggestions.suggest("beta", true)), QStringList{});
        QCOMPARE(urls_of(suggestions.suggest("example", true)), QStringList{"https://a.example/"});
    }
};

// Runs the test without a GUI application, since suggestions need no window.
QTEST_GUILESS_MAIN(TestUrlSuggestions)
#include "tst_urlsuggestions.moc"
