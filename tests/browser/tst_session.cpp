// The session kept in the data folder: what a window's snapshot holds (never a private tab), when it is written and removed, and
// what a start makes of the file an unclean end left: the tabs back with
// only the current one loading, the restore bar after a crash loop, a
// damaged file set aside.
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/restorebar.h"
#include "browser/sessionstore.h"
#include "browser/tabwidget.h"
#include "core/sessionrecord.h"
#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

BrowserTab *tab_at(Browser &window, int index)
{
    return window.tabs()->tab_at(index);
}

// A file that cannot be opened reads as an empty array, so a missing session file and an empty one
// look the same to callers.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opens and every byte is written; a short write counts as failure.
bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// All tests share one data folder, one profile and one loopback server. cleanup() deletes the
// session file and the request log after each test, so no test starts with another's session on
// disk.
class TestSession : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    // Parented to the test object, so Qt deletes it when the test object goes.
    QWebEngineProfile *_profile = nullptr;
    // Serves /a, /b, /c, /d and /secret, each as a page titled "Page " plus its name.
    // requestCount() tells which tabs really loaded.
    LoopbackServer _server;

    // home_tab, the last argument, decides whether the window opens with a home tab. The search
    // template is the server root followed by "/s?q={}".
    std::unique_ptr<Browser> _window(bool home_tab)
    {
        return std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
            _server.url(QString()).toString() + QStringLiteral("/s?q={}"), _profile, false,
            home_tab);
    }
    // The full URL string for a path on the loopback server. It is used both to load pages and to
    // compare against the URLs the session saves.
    QString _address(const char *path) const { return _server.url(QLatin1String(path)).toString(); }

    // Parses whatever is on disk right now, so tests check the result is present before reading
    // its fields.
    std::optional<SessionRecord> _saved() const
    {
        return session_from_json(read_all(session_path(_data->locations())));
    }

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        QVERIFY(_server.listen());
        // The word "secret" is in a page name so that later checks can search the written file for
        // it.
        for (const char *name : {"a", "b", "c", "d", "secret"})
            _server.route(QByteArray("/") + name, webtest::html_page((QByteArray("Page ") + name).constData()));
    }

    // Runs after every test function and every data row, so the next test finds no session left
    // over.
    void cleanup()
    {
        QFile::remove(session_path(_data->locations()));
        _server.clearRequests();
    }

    void privateTabsAreNeverWritten()
    {
        auto window = _window(false);
        SessionStore store(window.get(), session_path(_data->locations()));
        store.begin({});
        QVERIFY(webtest::wait_for_load(window->add_tab(QUrl(_address("/a")))->page()));
        QVERIFY(webtest::wait_for_load(window->add_tab(QUrl(_address("/b")))->page()));
        QVERIFY(webtest::wait_for_load(window->add_tab(QUrl(_address("/c")))->page()));
        // The window has no home tab, so a, b and c sit at 0 to 2 and this closes /c. The private
        // tab added next lands at index 2.
        window->close_tab(2); // an ordinary closed tab
        window->_add_private_tab();
        BrowserTab *secret = window->current_view();
        QVERIFY(webtest::load(secret->page(), QUrl(_address("/secret"))));
        window->_add_private_tab(); // current, and private
        // Tabs are now a, b and a private current tab. The closed stack holds /c and /secret.
        window->close_tab(2);       // the one on /secret

        const SessionRecord record = store.snapshot();
        QCOMPARE(record.tabs, (QList<SessionTab>{{_address("/a"), "Page a"},
                                                 {_address("/b"), "Page b"}}));
        // The current tab is private, so the saved current index falls back to 1, the last
        // ordinary tab before it.
        QCOMPARE(record.current, 1); // the ordinary tab before the private one
        QCOMPARE(record.closed, QList<QString>{_address("/c")});
        // The window's own stack still reopens the private tab's page.
        QCOMPARE(window->closed_tabs().size(), 2);

        // The write is delayed, so this waits until the file matches the snapshot.
        QTRY_VERIFY_WITH_TIMEOUT(_saved() == record, 5000);
        // Checks the raw bytes and not only the parsed record, so no trace of the private URL may
        // appear anywhere in the file.
        QVERIFY(!read_all(session_path(_data->locations())).contains("secret"));

        // Reopened, it is private still; so is the window its page opens.
        window->_reopen_closed_tab();
        BrowserTab *back = window->current_view();
        QVERIFY(back->_is_private);
        QVERIFY(back->page()->profile()->isOffTheRecord());
        QTRY_COMPARE_WITH_TIMEOUT(back->title(), QStringLiteral("Page secret"), 10000);
        webtest::run_js(back->page(), QStringLiteral("window.open('/secret?opened')"));
        // Five tabs: a, b, the empty private tab, the reopened one and the one window.open made.
        QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->count(), 5, 10000);
        BrowserTab *opened = window->current_view();
        QVERIFY(opened->_is_private);
        QCOMPARE(opened->page()->profile(), back->page()->profile());
        QTRY_COMPARE_WITH_TIMEOUT(opened->url(), QUrl(_address("/secret?opened")), 10000);
        // Writes at once rather than after the delay, so the file can be read immediately.
        store.save_now();
        QCOMPARE(store.snapshot().tabs, record.tabs);
        const QByteArray saved = read_all(session_path(_data->locations()));
        QVERIFY2(!saved.isEmpty() && !saved.contains("secret"), saved.constData());
        // The /secret entry was popped by the reopen, and private entries are filtered out,
        // leaving only /c.
        QCOMPARE(window->closed_ordinary_tabs(), QList<QUrl>{QUrl(_address("/c"))});
    }

    void savedSoonAfterAChangeAndRemovedAtACleanEnd()
    {
        auto window = _window(true);
        SessionStore store(window.get(), session_path(_data->locations()));
        store.begin({});
        // The home tab alone is nothing to bring back: no file yet.
        QVERIFY(!QFileInfo::exists(session_path(_data->locations())));
        window->add_tab(QUrl(_address("/a")));
        // Two tabs: the home tab plus /a. The record stays unsettled because the run is still
        // young.
        QTRY_VERIFY_WITH_TIMEOUT(_saved() && _saved()->tabs.size() == 2, 5000);
        QVERIFY(!_saved()->settled);

        // Removes the file and stops later saves. The wait below, the save delay plus 500 ms,
        // proves no further write happens.
        store.end_cleanly();
        QVERIFY(!QFileInfo::exists(session_path(_data->locations())));
        window->add_tab(QUrl(_address("/b")));
        QTest::qWait(SessionStore::SAVE_DELAY_MS + 500);
        QVERIFY(!QFileInfo::exists(session_path(_data->locations())));
    }

    void restoreLoadsOnlyTheCurrentTab()
    {
        // Three tabs with current 1, a closed /d and settled true. Settled means the last run
        // survived its first seconds, so this is not a crash loop.
        QVERIFY(write_all(session_path(_data->locations()),
                          session_to_json({{{_address("/a"), "Saved A"},
                                            {_address("/b"), "Saved B"},
                                            {_address("/c"), "Saved C"}},
                                           1, {_address("/d")}, true})));
        const PreviousSession previous = read_previous_session(session_path(_data->locations()));
        QVERIFY(previous.record && !previous.crash_loop());

        auto window = _window(false);
        SessionStore store(window.get(), session_path(_data->locations()));
        store.begin(previous);
        // Rewritten at once as a run in its first seconds, before any
        // restored page could crash the program.
        QVERIFY(_saved() && !_saved()->settled && _saved()->tabs.size() == 3);
        // No home tab, so exactly the three restored tabs.
        QCOMPARE(window->tabs()->count(), 3);
        QCOMPARE(window->tabs()->current_index(), 1);
        // Until a tab loads, its label shows the saved title.
        QCOMPARE(window->tabs()->tab_text(0), QStringLiteral("Saved A"));
        QCOMPARE(window->closed_tabs(), QList<QUrl>{QUrl(_address("/d"))});
        QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->tab_text(1), QStringLiteral("Page b"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(),
                                  QStringLiteral("The tabs of the last session were restored."),
                                  5000);
        // Only the current tab (/b) was fetched. The other two wait unloaded.
        QCOMPARE(_server.requestCount("/a"), 0);
        QCOMPARE(_server.requestCount("/c"), 0);
        // A waiting tab is saved as it was restored.
        QTRY_VERIFY_WITH_TIMEOUT(_saved() && _saved()->tabs.at(0).title == "Saved A", 5000);

        // Making tab 2 current is what triggers its first load, hence one request for /c and still
        // none for /a.
        window->tabs()->set_current(2);
        QTRY_COMPARE_WITH_TIMEOUT(window->tabs()->tab_text(2), QStringLiteral("Page c"), 15000);
        QCOMPARE(_server.requestCount("/c"), 1);
        QCOMPARE(_server.requestCount("/a"), 0);
        // Closed before it ever loaded, it still goes on the closed-tab stack.
        window->close_tab(0);
        QCOMPARE(window->closed_tabs().last(), QUrl(_address("/a")));
    }

    // Each row names the restore bar button to click.
    void crashLoopOffersTheTabs_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("restore") << "Restore";
        QTest::newRow("dismiss") << "Dismiss";
    }
    void crashLoopOffersTheTabs()
    {
        QFETCH(QString, answer);
        // Unsettled means the last run ended in its first seconds. read_previous_session treats
        // that as a crash loop.
        const QByteArray unsettled =
            session_to_json({{{_address("/a"), "Saved A"}}, 0, {}, /*settled=*/false});
        QVERIFY(write_all(session_path(_data->locations()), unsettled));
        const PreviousSession previous = read_previous_session(session_path(_data->locations()));
        QVERIFY(previous.crash_loop());

        auto window = _window(true);
        SessionStore store(window.get(), session_path(_data->locations()));
        store.begin(previous);
        window->show();
        auto *bar = window->findChild<RestoreBar *>();
        QVERIFY(bar);
        // Only the home tab is open; the saved tabs wait for an answer.
        QCOMPARE(window->tabs()->count(), 1);
        // Until answered, a crash offers the same tabs again.
        window->add_tab();
        QTest::qWait(SessionStore::SAVE_DELAY_MS + 500);
        // The file is byte-for-byte unchanged, so saving is held back while the bar is up.
        QCOMPARE(read_all(session_path(_data->locations())), unsettled);

        QPushButton *button = nullptr;
        for (QPushButton *candidate : bar->findChildren<QPushButton *>()) {
            // Strips mnemonic ampersands before comparing labels.
            if (candidate->text().remove(QLatin1Char('&')) == answer)
                button = candidate;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!window->findChild<RestoreBar *>());
        const bool restored = answer == QLatin1String("Restore");
        // Restore gives home, the added tab and /a, which is 3; dismiss leaves 2.
        QCOMPARE(window->tabs()->count(), restored ? 3 : 2);
        if (restored)
            QTRY_COMPARE_WITH_TIMEOUT(_server.requestCount("/a"), 1, 15000);
        // Once answered, normal saving resumes and records the current tabs.
        QTRY_VERIFY_WITH_TIMEOUT(_saved() && _saved()->tabs.size() == (restored ? 3 : 2), 5000);
    }

    void damagedFileIsSetAside()
    {
        QVERIFY(write_all(session_path(_data->locations()), "{\"tabs\": [oops"));
        const PreviousSession previous = read_previous_session(session_path(_data->locations()));
        QVERIFY(!previous.record);
        // The damaged file is renamed to the session path plus ".bad", with its content kept as it
        // was.
        QCOMPARE(previous.set_aside_path, session_path(_data->locations()) + QStringLiteral(".bad"));
        QCOMPARE(read_all(previous.set_aside_path), QByteArray("{\"tabs\": [oops"));
        QVERIFY(!QFileInfo::exists(session_path(_data->locations())));

        auto window = _window(true);
        SessionStore store(window.get(), session_path(_data->locations()));
        store.begin(previous);
        // The start reports where the damaged file went.
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("session.json.bad")));
        // cleanup() only removes the session file itself, so the set-aside copy is deleted here.
        QFile::remove(previous.set_aside_path);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
