// The filter-list cache: when it is fetched, what is sent, what survives a
// failed fetch, and how the cached text reaches the filter engine.
#include "blocker/easylist.h"

#include "loopbackserver.h"
#include "tempdatadir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quorvel;

namespace {

// One day in seconds; the cache ages below are given in seconds.
constexpr qint64 DAY = 86400;
// LIST has CR LF line ends, so a byte-for-byte comparison shows the fetch stores the body
// unconverted. OLD_LIST differs from it, so a test can tell whether the cache was replaced.
const QByteArray LIST = "[Adblock Plus 2.0]\r\n! Title: fixture list\r\n/banner-ads/\r\n";
const QByteArray OLD_LIST = "[Adblock Plus 2.0]\n/old-rule/\n";

// A port on which nothing listens.
quint16 closed_port()
{
    QTcpServer probe;
    // Listening on port 0 lets the system pick a free port; closing the probe frees it, so a
    // connection there is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestEasyListFetch : public QObject
{
    Q_OBJECT
private slots:
    // init and cleanup run around every test function. Each row therefore starts with a fresh
    // temporary directory, no cache file, and a new server whose list route serves LIST with
    // status 200.
    void init()
    {
        _data.reset(new TempDataDir);
        QVERIFY(_data->isValid());
        _server.reset(new LoopbackServer);
        QVERIFY(_server->listen());
        LoopbackServer::Response list;
        list.content_type = "text/plain; charset=utf-8";
        list.body = LIST;
        _server->route("/easylist/easylist.txt", list);
    }
    void cleanup()
    {
        _server.reset();
        _data.reset();
    }

    // With no cache file at all, one fetch is made and the body is stored.
    void missingCacheIsFetchedByteForByte()
    {
        _download_easylist(cache_path(), list_url());
        QCOMPARE(_server->requestCount("/easylist/easylist.txt"), 1);
        // Raw bytes: the CR LF line ends of the body survive in the cache.
        QCOMPARE(read_cache(), LIST);
    }

    // Ages are seconds before now. A fetch starts at exactly 7 days: 7*DAY-60 = 604740 s keeps the
    // cache, while 7*DAY = 604800 s fetches. A time three days in the future counts as fresh, so
    // no request is made.
    void cacheAge_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("6 days") << 6 * DAY << false;
        QTest::newRow("just under 7 days") << 7 * DAY - 60 << false;
        QTest::newRow("exactly 7 days") << 7 * DAY << true;
        QTest::newRow("8 days") << 8 * DAY << true;
        QTest::newRow("dated in the future") << -3 * DAY << false;
    }
    void cacheAge()
    {
        QFETCH(qint64, age);
        QFETCH(bool, fetched);
        write_cache(OLD_LIST, age);
        const qint64 before = cache_mtime();
        _download_easylist(cache_path(), list_url());
        QCOMPARE(_server->requestCount("/easylist/easylist.txt"), fetched ? 1 : 0);
        if (fetched) {
            QCOMPARE(read_cache(), LIST);
            // A refreshed cache is dated within a minute of now, which is what makes the next
            // start treat it as fresh.
            QVERIFY(qAbs(cache_mtime() - QDateTime::currentSecsSinceEpoch()) < 60);
        } else {
            QCOMPARE(read_cache(), OLD_LIST);
            // A cache that was not fetched keeps its modification time to the second.
            QCOMPARE(cache_mtime(), before);
        }
    }

    // The fetch is a plain GET with the Quorvel/1.0 agent, and it asks for identity encoding so
    // the bytes stored are the body as served.
    void requestHeaders()
    {
        _download_easylist(cache_path(), list_url());
        QCOMPARE(_server->requests().size(), 1);
        const LoopbackServer::Request &request = _server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Quorvel/1.0"));
        QCOMPARE(request.headers.value("accept-encoding"), QByteArray("identity"));
    }

    // A 302 to the list path is followed: both paths are requested once, and the cache holds the
    // target's body.
    void redirectIsFollowed()
    {
        LoopbackServer::Response moved;
        moved.status = 302;
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/easylist/easylist.txt")));
        _server->route("/moved", moved);
        _download_easylist(cache_path(), _server->url(QStringLiteral("/moved")));
        QCOMPARE(_server->requestCount("/moved"), 1);
        QCOMPARE(_server->requestCount("/easylist/easylist.txt"), 1);
        QCOMPARE(read_cache(), LIST);
    }

    // Every failure keeps a stale cache exactly as it was (content and
    // modification time, so the next start tries again) and creates none.
    void failureKeepsCache_data()
    {
        // Each failure kind runs twice, against an 8-day-old cache and with no cache, so there are
        // twelve rows named like 'status 500 / stale cache'.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("with_cache");
        const QStringList failures = {"status 500", "status 404", "connection refused",
                                      "server too slow", "body cut off", "redirect loop"};
        for (const QString &failure : failures) {
            QTest::newRow(qPrintable(failure + " / stale cache")) << failure << true;
            QTest::newRow(qPrintable(failure + " / no cache")) << failure << false;
        }
    }
    void failureKeepsCache()
    {
        QFETCH(QString, failure);
        QFETCH(bool, with_cache);
        LoopbackServer::Response response;
        response.content_type = "text/plain";
        response.body = LIST;
        QUrl url = list_url();
        int timeout_ms = EASYLIST_FETCH_TIMEOUT_MS;
        if (failure.startsWith(QLatin1String("status "))) {
            // mid(7) skips "status " to leave the code, so 'status 404' gives 404.
            response.status = failure.mid(7).toInt();
        } else if (failure == QLatin1String("connection refused")) {
            // closed_port gives a port where nothing listens, so the connection is refused.
            url.setPort(closed_port());
        } else if (failure == QLatin1String("server too slow")) {
            // The server would wait 10000 ms but the fetch is bounded at 500 ms. The elapsed check
            // below shows that the bound ended the wait, not the server's answer.
            response.delay_ms = 10000;
            timeout_ms = 500;
        } else if (failure == QLatin1String("body cut off")) {
            // The response stops after half of LIST's bytes; a truncated body must never replace
            // or create the cache.
            response.cut_after = LIST.size() / 2;
        } else if (failure == QLatin1String("redirect loop")) {
            // A 302 that points at its own path never reaches a body.
            response.status = 302;
            response.headers.append(
                qMakePair(QByteArray("Location"), QByteArray("/easylist/easylist.txt")));
        }
        _server->route("/easylist/easylist.txt", response);
        if (with_cache)
            write_cache(OLD_LIST, 8 * DAY);
        // before stays 0 without a cache; it is compared only when a cache exists.
        const qint64 before = with_cache ? cache_mtime() : 0;

        QElapsedTimer timer;
        timer.start();
        _download_easylist(cache_path(), url, timeout_ms);
        // The bound cut the wait short, well before the server would answer.
        QVERIFY(timer.elapsed() < 8000);

        if (with_cache) {
            QCOMPARE(read_cache(), OLD_LIST);
            QCOMPARE(cache_mtime(), before);
        } else {
            QVERIFY(!QFileInfo::exists(cache_path()));
        }
    }

    // With neither a cache nor a reachable server, no engine is built and no file is written.
    void noCacheNoNetworkGivesNoEngine()
    {
        QUrl url = list_url();
        url.setPort(closed_port());
        QVERIFY(!_load_adblock_engine(cache_path(), url));
        QVERIFY(!QFileInfo::exists(cache_path()));
    }

    // The 8-day-old cache is stale, so a fetch is tried and fails, and the old rules are still
    // loaded. This cache has no [Adblock line yet still loads, while the 'no [Adblock line' body
    // below is refused when fetched.
    void staleCacheNoNetworkStillGivesEngine()
    {
        write_cache("/old-rule/\n", 8 * DAY);
        QUrl url = list_url();
        url.setPort(closed_port());
        const auto engine = _load_adblock_engine(cache_path(), url);
        QVERIFY(engine);
        // check takes the request URL, the page URL and the request type, and returns true when
        // the request is blocked.
        QVERIFY(engine->check("https://ads.test/old-rule/x.png", "https://site.test/", "other"));
    }

    // The cached text reaches the engine with its line ends made uniform and
    // bytes that are not UTF-8 replaced, so every rule still applies.
    void cacheText_data()
    {
        // Each cache is one day old and so fresh, and the engine is built from these bytes alone.
        QTest::addColumn<QByteArray>("cache");
        QTest::newRow("LF") << QByteArray("/first-rule/\n/second-rule/\n");
        QTest::newRow("CR LF") << QByteArray("/first-rule/\r\n/second-rule/\r\n");
        QTest::newRow("CR alone") << QByteArray("/first-rule/\r/second-rule/\r");
        // The first line is a comment holding bytes that are not valid UTF-8; the two rules after
        // it must still apply.
        QTest::newRow("not UTF-8") << QByteArray("! \xff\xfe\xc3(\n/first-rule/\n/second-rule/\n");
    }
    void cacheText()
    {
        QFETCH(QByteArray, cache);
        write_cache(cache, DAY);
        const auto engine = _load_adblock_engine(cache_path(), list_url());
        // No request at all shows that the fresh cache was used without a fetch.
        QCOMPARE(_server->requests().size(), 0);
        QVERIFY(engine);
        QVERIFY(engine->check("https://ads.test/first-rule/a.js", "https://site.test/", "other"));
        QVERIFY(engine->check("https://ads.test/second-rule/b.js", "https://site.test/", "other"));
        // A URL that matches neither rule stays unblocked, so a match above comes from the rules
        // and not from blocking everything.
        QVERIFY(!engine->check("https://site.test/content.js", "https://site.test/", "other"));
    }

    // A filter holding bytes that are or are not UTF-8, between lines with
    // the given ends: valid text reaches the engine as it is, and every
    // damaged sequence reads as the toolkit's decoder reads it (replacement
    // characters), so a URL with those characters matches and one with the
    // raw bytes does not.
    void cacheBytesReadAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("line_end");
        QTest::newRow("two-byte letter") << QByteArray("\xC3\xA9") << QByteArray("\n");
        QTest::newRow("four-byte letter, CR LF") << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\r\n");
        QTest::newRow("byte-order mark inside") << QByteArray("\xEF\xBB\xBF") << QByteArray("\n");
        QTest::newRow("stray byte") << QByteArray("\xFF") << QByteArray("\n");
        QTest::newRow("stray byte, CR LF") << QByteArray("\xFF") << QByteArray("\r\n");
        QTest::newRow("stray byte, CR") << QByteArray("\xFF") << QByteArray("\r");
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << QByteArray("\n");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray("\n");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QByteArray("\n");
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray("\n");
        QTest::newRow("cut short") << QByteArray("\xE2\x82") << QByteArray("\n");
        // With an empty line_end, the damaged bytes end the file, with no closing 'y/' and no line
        // after them.
        QTest::newRow("cut short at the end of the list") << QByteArray("\xE2\x82") << QByteArray();
    }
    void cacheBytesReadAsUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, line_end);
        // filter is '/x', then the row's bytes, then 'y/'; for the end-of-list row it stops after
        // the bytes.
        const QByteArray filter = "/x" + bytes + (line_end.isEmpty() ? "" : "y/");
        // first-rule comes first, ended by the row's line end (or LF when the row has none), so
        // the damaged line is never the first.
        QByteArray cache = "/first-rule/" + (line_end.isEmpty() ? "\n" : line_end) + filter;
        // Rows with a line end add last-rule after the damaged filter, to show that parsing goes
        // on past it.
        if (!line_end.isEmpty())
            cache += line_end + "/last-rule/" + line_end;
        write_cache(cache, DAY);
        const auto engine = _load_adblock_engine(cache_path(), list_url());
        QVERIFY(engine);

        // The round trip through QString turns each invalid sequence into replacement characters,
        // giving the text the engine is expected to hold; for valid UTF-8, read equals filter.
        const QByteArray read = QString::fromUtf8(filter).toUtf8();
        const QByteArray as_read = "https://ads.test" + read + "z.js";
        // raw keeps the original bytes, so it matches only when they were valid, which the
        // QCOMPARE below expresses as read == filter.
        const QByteArray raw = "https://ads.test" + filter + "z.js";
        const auto blocked = [&](const QByteArray &url) {
            // The view is built from the data pointer and the size, so the URL is passed as its
            // exact bytes.
            return engine->check(std::string_view(url.constData(), size_t(url.size())),
                                 "https://site.test/", "other");
        };
        QVERIFY(blocked(as_read));
        QCOMPARE(blocked(raw), read == filter);
        QVERIFY(blocked("https://ads.test/first-rule/a.js"));
        if (!line_end.isEmpty())
            QVERIFY(blocked("https://ads.test/last-rule/b.js"));
    }

    void unreadableCacheGivesNoEngine()
    {
        // A folder where the list should be: it exists, but is no list.
        QVERIFY(QDir().mkpath(cache_path()));
        QVERIFY(!_load_adblock_engine(cache_path(), list_url(), 1000));
    }

    // What a captive portal or a broken server sends with status 200 is no
    // list: the fetch counts as failed, and a stale cache stays exactly as
    // it was (and is still used), or none is made.
    void bodyThatIsNoListIsNotKept_data()
    {
        // Each body is served with status 200 as text/html. There are four bodies, each run with
        // and without a stale cache, making eight rows.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("with_cache");
        const QByteArray portal = "<!DOCTYPE html>\n<html><head><title>Sign in to Hotel Wi-Fi</title>"
                                  "</head><body><form action='/login'>...</form></body></html>\n";
        // The file starts with the header line but is followed by 4096 NUL bytes, so the header
        // alone does not make a body a list.
        const QByteArray binary = QByteArray("[Adblock Plus 2.0]\n") + QByteArray(4096, '\0');
        const QByteArray no_header = "/banner-ads/\n||ads.example^\n";
        for (const bool with_cache : {true, false}) {
            const char *cache = with_cache ? " / stale cache" : " / no cache";
            QTest::newRow(qPrintable(QStringLiteral("captive portal page") + cache)) << portal << with_cache;
            QTest::newRow(qPrintable(QStringLiteral("binary") + cache)) << binary << with_cache;
            QTest::newRow(qPrintable(QStringLiteral("no [Adblock line") + cache)) << no_header << with_cache;
            QTest::newRow(qPrintable(QStringLiteral("empty") + cache)) << QByteArray() << with_cache;
        }
    }
    void bodyThatIsNoListIsNotKept()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, with_cache);
        LoopbackServer::Response page;
        page.content_type = "text/html";
        page.body = body;
        _server->route("/easylist/easylist.txt", page);
        if (with_cache)
            write_cache(OLD_LIST, 8 * DAY);
        const qint64 before = with_cache ? cache_mtime() : 0;
        // The cache is 8 days old or missing, so exactly one fetch is tried before the loader
        // decides.
        const auto engine = _load_adblock_engine(cache_path(), list_url());
        QCOMPARE(_server->requestCount("/easylist/easylist.txt"), 1);
        if (with_cache) {
            QCOMPARE(read_cache(), OLD_LIST);
            QCOMPARE(cache_mtime(), before);
            QVERIFY(engine);
            // The old cache still serves: its rule blocks as before.
            QVERIFY(engine->check("https://ads.test/old-rule/x.png", "https://site.test/", "other"));
        } else {
            QVERIFY(!QFileInfo::exists(cache_path()));
            QVERIFY(!engine);
        }
    }

    // A cache that is no list builds no engine, quickly, and says so: one
    // built from it would block pages at random, the start page included.
    void cacheThatIsNoListBuildsNoEngine_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::newRow("captive portal page") << "captive portal page";
        QTest::newRow("binary") << "binary";
        QTest::newRow("larger than the limit") << "larger than the limit";
#if defined(Q_OS_UNIX)
        QTest::newRow("named pipe") << "named pipe";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero";
#endif
    }
    void cacheThatIsNoListBuildsNoEngine()
    {
        QFETCH(QString, cache);
        const QString path = cache_path();
        if (cache == QLatin1String("captive portal page")) {
            write_cache("\n  <html><body>Please sign in</body></html>\n*\n", DAY);
        } else if (cache == QLatin1String("binary")) {
            write_cache(QByteArray("/first-rule/\n") + QByteArray(1024, '\0') + "\n", DAY);
        } else if (cache == QLatin1String("larger than the limit")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("[Adblock Plus 2.0]\n") > 0);
            // The file is one byte over EASYLIST_MAX_BYTES. resize extends it without writing
            // data, so its size alone must make it unusable.
            QVERIFY(file.resize(EASYLIST_MAX_BYTES + 1)); // sparse: no disk used
        } else if (cache == QLatin1String("named pipe")) {
#if defined(Q_OS_UNIX)
            // Opening a FIFO that has no writer blocks the reader; the load must still end well
            // inside the 5000 ms checked below.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
        } else {
#if defined(Q_OS_UNIX)
            // /dev/zero never ends, so reading it through to its end would never finish.
            QVERIFY(::symlink("/dev/zero", QFile::encodeName(path).constData()) == 0);
#endif
        }
        QElapsedTimer timer;
        timer.start();
        bool unusable = false;
        // The server is down: the cache is all there is.
        QUrl url = list_url();
        // With the server unreachable, the cache is the only source, so the result shows how the
        // loader treats that cache.
        url.setPort(closed_port());
        QVERIFY(!_load_adblock_engine(cache_path(), url, 1000, &unusable));
        QVERIFY(timer.elapsed() < 5000);
        // unusable reports a cache that exists but is no list, as opposed to having no list at
        // all.
        QVERIFY(unusable);
    }

    // A fresh, valid cache builds an engine and leaves unusable false.
    void usableCacheIsNoNotice()
    {
        write_cache(OLD_LIST, DAY);
        bool unusable = false;
        QVERIFY(_load_adblock_engine(cache_path(), list_url(), 1000, &unusable));
        QVERIFY(!unusable);
    }

private:
    QUrl list_url() const { return _server->url(QStringLiteral("/easylist/easylist.txt")); }
    QString cache_path() const { return _data->locations().EASYLIST_PATH; }

    // Writes the cache and dates it age_secs in the past (negative: the future).
    void write_cache(const QByteArray &bytes, qint64 age_secs)
    {
        QFile file(cache_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.flush()); // a later flush would date the file now
        // addSecs(-age_secs) dates the file age_secs before now; a negative age lands it in the
        // future, so -3*DAY is three days ahead.
        const QDateTime when = QDateTime::currentDateTime().addSecs(-age_secs);
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QByteArray read_cache() const
    {
        QFile file(cache_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    qint64 cache_mtime() const
    {
        // Compared in whole seconds, so sub-second precision of the file system plays no part.
        return QFileInfo(cache_path()).lastModified().toSecsSinceEpoch();
    }

    // Held by unique_ptr so that init can make them afresh and cleanup can destroy them around
    // each test.
    std::unique_ptr<TempDataDir> _data;
    std::unique_ptr<LoopbackServer> _server;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widget is made here.
QTEST_GUILESS_MAIN(TestEasyListFetch)
#include "tst_easylistfetch.moc"
