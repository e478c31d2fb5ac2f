// Agreement with the field: with the committed EasyList snapshot, the
// engine must decide every request of the committed sample
// (tests/data/adblock/requests.tsv) as uBlock Origin's and Ghostery's
// engines both do. Their decisions were recorded once, by
// bench/compare/make-expected.mjs, in expected-other.txt (every request of
// type "other", as the browser asks) and expected-guessed.txt (the type
// guessed from the path's extension, so that type options count too) and
// expected-document.txt (that type, and "document" for a request of the
// page's own address). Element hiding is compared with Ghostery's
// page-specific rules for every page of the sample, recorded by
// make-expected-hide.mjs in expected-hide.txt.
#include "adblock/engine.h"
#include "testpaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QtTest>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> read_lines(const char *path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The rule make-expected.mjs uses: the extension of the URL's path (query
// and fragment left out).
std::string guess_type(std::string_view url)
{
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string_view::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    const std::size_t dot = path.rfind('.');
    const std::size_t last_slash = path.rfind('/');
    std::string extension;
    if (dot != std::string_view::npos && (last_slash == std::string_view::npos || dot > last_slash))
        extension = std::string(path.substr(dot));
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".js")
        return "script";
    if (extension == ".png" || extension == ".jpg" || extension == ".gif" || extension == ".webp"
        || extension == ".svg")
        return "image";
    if (extension == ".css")
        return "stylesheet";
    return "other";
}

struct SampleRequest
{
    std::string url;
    std::string source_url;
};

} // namespace

class TestFilterAgreement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decisions_data();
    void decisions();
    void hiding();

private:
    std::optional<adblock::Engine> _engine;
    std::vector<SampleRequest> _requests;
};

void TestFilterAgreement::initTestCase()
{
    adblock::FilterSet set;
    set.add_filters(read_file(QUORVEL_TEST_DATA_DIR "/adblock/easylist.txt"));
    _engine.emplace(std::move(set));

    const std::vector<std::string> lines = read_lines(QUORVEL_TEST_DATA_DIR "/adblock/requests.tsv");
    QVERIFY(!lines.empty());
    QCOMPARE(QString::fromStdString(lines.front()), QString("url\tsource_url"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t tab = lines[i].find('\t');
        QVERIFY(tab != std::string::npos);
        _requests.push_back({lines[i].substr(0, tab), lines[i].substr(tab + 1)});
    }
    QCOMPARE(_requests.size(), std::size_t(20603));
}

void TestFilterAgreement::decisions_data()
{
    QTest::addColumn<QString>("expected_file");
    QTest::addColumn<bool>("guess_types");
    QTest::addColumn<bool>("documents");
    QTest::addColumn<int>("expected_blocked");

    QTest::newRow("type other") << "expected-other.txt" << false << false << 4707;
    QTest::newRow("type from the extension") << "expected-guessed.txt" << true << false << 4772;
    QTest::newRow("pages as documents") << "expected-document.txt" << true << true << 4756;
}

void TestFilterAgreement::decisions()
{
    QFETCH(QString, expected_file);
    QFETCH(bool, guess_types);
    QFETCH(bool, documents);
    QFETCH(int, expected_blocked);

    const std::vector<std::string> expected
        = read_lines(qPrintable(QString(QUORVEL_TEST_DATA_DIR "/adblock/") + expected_file));
    QCOMPARE(expected.size(), _requests.size());

    int blocked = 0;
    QStringList mismatches;
    for (std::size_t i = 0; i < _requests.size(); ++i) {
        const SampleRequest &request = _requests[i];
        std::string type = guess_types ? guess_type(request.url) : std::string("other");
        if (documents && request.url == request.source_url)
            type = "document";
        const bool ours = _engine->check(request.url, request.source_url, type);
        blocked += ours;
        if (ours != (expected[i] == "1")) {
            const adblock::MatchResult result = _engine->match(request.url, request.source_url, type);
            const adblock::NetworkFilter *decider = result.exception ? result.exception : result.filter;
            mismatches << QString("row %1: ours %2 (%3), theirs %4: %5 from %6")
                              .arg(i + 2)
                              .arg(ours)
                              .arg(decider ? QString::fromUtf8(decider->text.data(), int(decider->text.size()))
                                           : QString("no filter"))
                              .arg(QString::fromStdString(expected[i]))
                              .arg(QString::fromStdString(request.url).left(200))
                              .arg(QString::fromStdString(request.source_url));
        }
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(QString("%1 mismatches:\n").arg(mismatches.size())
                                                + mismatches.mid(0, 30).join('\n')));
    QCOMPARE(blocked, expected_blocked);
}

// Page-specific selectors and whether generic rules apply, page by page.
// Known differences, each justified:
// - "selector { style }" rules (EasyList writes a few for uBO's and
//   AdGuard's style injection): Ghostery hands them on as selectors, which
//   would make the page's hiding style sheet invalid as a whole; they
//   restyle an element rather than hide it, so this engine skips them and
//   counts them as style injection.
void TestFilterAgreement::hiding()
{
    const std::vector<std::string> expected = read_lines(QUORVEL_TEST_DATA_DIR "/adblock/expected-hide.txt");
    QCOMPARE(expected.size(), std::size_t(907));

    const auto is_style_rule = [](const QString &selector) { return selector.endsWith('}') && selector.contains('{'); };
    QStringList mismatches;
    int known = 0;
    int with_selectors = 0;
    for (const std::string &line : expected) {
        const QStringList fields = QString::fromStdString(line).split('\t');
        QCOMPARE(fields.size(), 3);
        const QString page = fields[0];
        QStringList theirs;
        for (const QJsonValue &value : QJsonDocument::fromJson(fields[1].toUtf8()).array())
            theirs << value.toString();
        const bool their_generic = fields[2] == "1";

        const adblock::PageHiding hiding = _engine->hiding_for(page.toStdString());
        QStringList ours;
        for (const std::string_view selector : hiding.selectors)
            ours << QString::fromUtf8(selector.data(), int(selector.size()));
        with_selectors += !ours.isEmpty();

        QStringList theirs_kept;
        for (const QString &selector : theirs) {
            if (is_style_rule(selector))
                ++known;
            else
                theirs_kept << selector;
        }
        if (ours != theirs_kept || hiding.generic != their_generic) {
            mismatches << QString("%1: generic ours %2 theirs %3; ours only [%4]; theirs only [%5]")
                              .arg(page)
                              .arg(hiding.generic)
                              .arg(their_generic)
                              .arg(QStringList(QSet<QString>(ours.begin(), ours.end())
                                                   .subtract(QSet<QString>(theirs_kept.begin(), theirs_kept.end()))
                                                   .values())
                                       .join(" | "))
                              .arg(QStringList(QSet<QString>(theirs_kept.begin(), theirs_kept.end())
                                                   .subtract(QSet<QString>(ours.begin(), ours.end()))
                                                   .values())
                                       .join(" | "));
        }
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(QString("%1 pages differ:\n").arg(mismatches.size())
                                                + mismatches.mid(0, 20).join('\n')));
    // The sample does reach the rules (a third of its pages have some), and
    // the known differences are three style rules on four pages.
    QCOMPARE(with_selectors, 300);
    QCOMPARE(known, 6);
}

QTEST_GUILESS_MAIN(TestFilterAgreement)
#include "tst_filteragreement.moc"
