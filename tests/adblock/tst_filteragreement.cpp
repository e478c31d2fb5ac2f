// Agreement with the field: with the committed EasyList snapshot, the
// engine must decide every request of the committed sample
// (tests/data/adblock/requests.tsv) as uBlock Origin's and Ghostery's
// engines both do. Their decisions were recorded once, by
// bench/compare/make-expected.mjs, in expected-other.txt (every request of
// type "other", as the browser asks) and expected-guessed.txt (the type
// guessed from the path's extension, so that type options count too).
#include "adblock/engine.h"
#include "testpaths.h"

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

class tst_FilterAgreement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decisions_data();
    void decisions();

private:
    std::optional<adblock::Engine> _engine;
    std::vector<SampleRequest> _requests;
};

void tst_FilterAgreement::initTestCase()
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

void tst_FilterAgreement::decisions_data()
{
    QTest::addColumn<QString>("expected_file");
    QTest::addColumn<bool>("guess_types");
    QTest::addColumn<int>("expected_blocked");

    QTest::newRow("type other") << "expected-other.txt" << false << 4707;
    QTest::newRow("type from the extension") << "expected-guessed.txt" << true << 4772;
}

void tst_FilterAgreement::decisions()
{
    QFETCH(QString, expected_file);
    QFETCH(bool, guess_types);
    QFETCH(int, expected_blocked);

    const std::vector<std::string> expected
        = read_lines(qPrintable(QString(QUORVEL_TEST_DATA_DIR "/adblock/") + expected_file));
    QCOMPARE(expected.size(), _requests.size());

    int blocked = 0;
    QStringList mismatches;
    for (std::size_t i = 0; i < _requests.size(); ++i) {
        const SampleRequest &request = _requests[i];
        const std::string type = guess_types ? guess_type(request.url) : std::string("other");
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

QTEST_GUILESS_MAIN(tst_FilterAgreement)
#include "tst_filteragreement.moc"
