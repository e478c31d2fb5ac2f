// The quorvel-filter-check tool, run as a user runs it: decisions in input
// order, the optional type column, the statistics lines and its errors.
#include "testpaths.h"

#include <QtTest/QtTest>

// Each test writes the files it needs into _dir and runs the tool as a separate process;
// initTestCase writes the list shared by decisions, statsLines and countsLines, and a later write
// under the same name replaces the earlier file.
class TestFilterCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decisions_data();
    void decisions();
    void statsLines();
    void countsLines();
    void hideLines();
    void hideStats();
    void errors_data();
    void errors();

private:
    // Returns the full path of the written file, or an empty string when it cannot be opened for
    // writing.
    QString _write(const QString &name, const QByteArray &content);
    QTemporaryDir _dir;
    QString _list;
};

namespace {

// What one run of the tool gave back; exit_code stays -1 unless the process ran to a normal exit,
// so a hang or a crash never equals the expected 0, 1 or 2.
struct Run
{
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

Run run_tool(const QStringList &arguments)
{
    QProcess process;
    process.start(QUORVEL_FILTER_CHECK, arguments);
    Run run;
    // Waits at most a minute; if the tool fails to start or is still running, the Run keeps -1 and
    // empty output.
    if (!process.waitForFinished(60000))
        return run;
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Both streams are read only after the process has finished, so each holds everything the tool
    // wrote.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

QString TestFilterCheck::_write(const QString &name, const QByteArray &content)
{
    QFile file(_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return file.fileName();
}

void TestFilterCheck::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Seven lines that countsLines counts: a header and a "!" line (the two comments), three
    // network filters, one hiding rule and one filter dropped for its unknown option.
    _list = _write("list.txt", "[Adblock Plus 2.0]\n! test list\n||ads.net^\n@@||ads.net/ok/\n"
                               "||cdn.net^$script\nexample.com##.ad\n||bad.net^$frobnicate\n");
    QVERIFY(!_list.isEmpty());
}

void TestFilterCheck::decisions_data()
{
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QByteArray>("expected");

    // One "0" or "1" per request after the header, in input order; the third request is spared by
    // the "@@||ads.net/ok/" exception.
    QTest::newRow("two columns")
        << QByteArray("url\tsource_url\nhttps://ads.net/x\thttps://a.com/\nhttps://a.com/\thttps://a.com/\n"
                      "https://ads.net/ok/1\thttps://a.com/\n")
        << QByteArray("1\n0\n0\n");
    // "$script" blocks cdn.net only when the type column says "script"; "other" and an empty type
    // both leave it allowed.
    QTest::newRow("type column")
        << QByteArray("url\tsource_url\ttype\nhttps://cdn.net/a.js\thttps://a.com/\tscript\n"
                      "https://cdn.net/a.js\thttps://a.com/\tother\nhttps://cdn.net/a.js\thttps://a.com/\t\n")
        << QByteArray("1\n0\n0\n");
    // CR LF endings are accepted, and a last line without a newline still gets its answer.
    QTest::newRow("CR LF and no final end")
        << QByteArray("url\tsource_url\r\nhttps://ads.net/\thttps://a.com/\r\nhttps://b.net/\thttps://a.com/")
        << QByteArray("1\n0\n");
    // The "$frobnicate" filter was dropped, so bad.net is allowed; an empty source URL is
    // accepted.
    QTest::newRow("dropped filter blocks nothing")
        << QByteArray("url\tsource_url\nhttps://bad.net/\t\n") << QByteArray("0\n");
    // A request file with only its header gives no output at all.
    QTest::newRow("header only") << QByteArray("url\tsource_url\n") << QByteArray();
}

void TestFilterCheck::decisions()
{
    QFETCH(QByteArray, requests);
    QFETCH(QByteArray, expected);

    const QString path = _write("requests.tsv", requests);
    const Run run = run_tool({_list, path});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, expected);
    // Without "--stats" the tool writes nothing to standard error.
    QVERIFY(run.err.isEmpty());
}

void TestFilterCheck::statsLines()
{
    const QString path = _write("requests.tsv", "url\tsource_url\nhttps://ads.net/\t\nhttps://a.com/\t\n"
                                                "https://x.ads.net/\thttps://a.com/\n");
    const Run run = run_tool({_list, path, "--stats"});
    QCOMPARE(run.exit_code, 0);
    // "||ads.net^" blocks with an empty source and also blocks the subdomain x.ads.net, so two of
    // three are blocked.
    QCOMPARE(run.out, QByteArray("1\n0\n1\n"));

    // Four name=value figures in a fixed order, each a whole or decimal number; "blocked" counts
    // the "1" lines above.
    const QStringList figures = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(figures.size(), 4);
    const QRegularExpression number(R"(^\d+(\.\d+)?$)");
    const QStringList names = {"build_ms", "check_us", "blocked", "memory_mb"};
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(figures[i].startsWith(names[i] + '='), qPrintable(figures[i]));
        QVERIFY2(number.match(figures[i].section('=', 1)).hasMatch(), qPrintable(figures[i]));
    }
    QCOMPARE(figures[2], QString("blocked=2"));
}

void TestFilterCheck::countsLines()
{
    // A request file with only its header, so the figures describe the list alone.
    const QString path = _write("requests.tsv", "url\tsource_url\n");
    const Run run = run_tool({_list, path, "--counts"});
    QCOMPARE(run.exit_code, 0);
    const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.contains("lines=7"));
    QVERIFY(lines.contains("network=3"));
    QVERIFY(lines.contains("cosmetic=1"));
    QVERIFY(lines.contains("comments=2"));
    QVERIFY(lines.contains("dropped=1"));
    QVERIFY(lines.contains("dropped (unknown option)=1"));
}

void TestFilterCheck::hideLines()
{
    // A duplicated ".ad", a shop.net exception for "#top", a generic rule and a "$generichide"
    // exception for free.org.
    const QString list = _write("hide.txt", "example.com##.ad\nexample.com##a[title=\"x\\\\y\"]\n"
                                            "example.com,shop.net###top\nexample.com##.ad\n"
                                            "shop.net#@##top\n##.generic\n@@||free.org^$generichide\n"
                                            "free.org##.own\n");
    // Pages with a CR LF ending, a blank line that yields no output line, and a last line without
    // a newline.
    const QString pages = _write("pages.txt", "https://www.example.com/a?b\r\nhttps://shop.net/\n\n"
                                              "https://free.org/\nabout:blank");
    const Run run = run_tool({list, "--hide", pages});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(run.err.isEmpty());
    // Sorted by byte value ("#" before "." before "a"), one of each, with
    // JSON escapes.
    QCOMPARE(run.out, QByteArray("https://www.example.com/a?b\t[\"#top\",\".ad\",\"a[title=\\\"x\\\\\\\\y\\\"]\"]\t1\n"
                                 "https://shop.net/\t[]\t1\n"
                                 "https://free.org/\t[\".own\"]\t0\n"
                                 "about:blank\t[]\t1\n"));
}

void TestFilterCheck::hideStats()
{
    // Only ".ad" is a page-specific selector; the generic rule, its exception, the procedural rule
    // and the scriptlet are counted on standard error, not output.
    const QString list = _write("hide.txt", "example.com##.ad\n##.generic\n#@#.generic\nexample.com#?#div:has-text(x)\n"
                                            "example.com##+js(noop)\n");
    const QString pages = _write("pages.txt", "https://example.com/\n");
    const Run run = run_tool({list, "--hide", pages, "--stats"});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QByteArray("https://example.com/\t[\".ad\"]\t1\n"));
    const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    // The timing comes first and is always written with a fractional part.
    QVERIFY2(!lines.isEmpty() && lines.front().startsWith("hide_us="), qPrintable(run.err));
    QVERIFY(QRegularExpression(R"(^\d+\.\d+$)").match(lines.front().section('=', 1)).hasMatch());
    QVERIFY(lines.contains("hiding (generic)=1"));
    QVERIFY(lines.contains("hiding (specific)=1"));
    QVERIFY(lines.contains("hiding (generic exception)=1"));
    QVERIFY(lines.contains("hiding skipped (procedural)=1"));
    QVERIFY(lines.contains("hiding skipped (scriptlet)=1"));
}

void TestFilterCheck::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");

    // Usage mistakes exit with 2 and unreadable files with 1; in each case standard output stays
    // empty and standard error explains.
    QTest::newRow("no arguments") << QStringList() << 2;
    QTest::newRow("one argument") << QStringList{"list.txt"} << 2;
    QTest::newRow("missing list") << QStringList{"/nonexistent/list.txt", "/nonexistent/r.tsv"} << 1;
    QTest::newRow("hide without pages") << QStringList{"list.txt", "--hide"} << 2;
    QTest::newRow("hide and requests") << QStringList{"list.txt", "r.tsv", "--hide", "p.txt"} << 2;
    // "/dev/null" serves as an empty list, so only the missing pages file can fail.
    QTest::newRow("missing pages") << QStringList{"/dev/null", "--hide", "/nonexistent/p.txt"} << 1;
}

void TestFilterCheck::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);

    const Run run = run_tool(arguments);
    QCOMPARE(run.exit_code, exit_code);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestFilterCheck)
#include "tst_filtercheck.moc"
