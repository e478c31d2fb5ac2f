// History and bookmarks as the user meets them in the real window: visits
// recorded from real page loads, the page context menu opened with a real
// right click and its bookmark commands, and the settings form with its
// profile reset. (The side bar's panels have their own test.)
#include "app/startup.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/opensettings.h"
#include "browser/pagecontextmenu.h"
#include "browser/tabcommands.h"
#include "browser/tabwidget.h"
#include "browser/visitrecorder.h"
#include "core/datalocations.h"
#include "core/userfiles.h"
#include "core/recordlist.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfile.h"

#include "contextmenu.h"
#include "loopbackwindow.h"
#include "modalanswers.h"
#include "recordfiletext.h"
#include "tempdatadir.h"
#include "testpaths.h"
#include "webtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineProfile>

#include <cstdlib>
#include <memory>

using namespace quorvel;
using namespace recordtest;

using nlohmann::ordered_json;

namespace {

// Walks every QPushButton below `parent` and returns the first whose text equals `text` exactly,
// or nullptr when none does. The comparison is literal, so a label such as "&Cancel" would not
// match "Cancel". Callers hand the result straight to a click.
QPushButton *button_with_text(QWidget *parent, const QString &text)
{
    for (auto *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The page served at /menu. Its three ids, image, link and text, are the elements the context menu
// tests right-click. With no body margin, the 120 by 120 image starts at the page's top-left
// corner. The image comes from the /logo.png route.
const char *const LINK_PAGE =
    "<html><head><title>Menu Page</title></head><body style='margin:0'>"
    "<img id=image src='/logo.png' width=120 height=120><br>"
    "<a id=link href='/b'>a link to B</a><p id=text>plain text here</p></body></html>";

} // namespace

// One LoopbackWindow and its server serve every test. Routes are set once in initTestCase. Each
// test function is wrapped by prepare() in init and close() in cleanup, so tests that open a
// browser get a fresh one.
class TestRecordsWindow : public QObject
{
    Q_OBJECT

    LoopbackWindow _window;

    // The server's full address for `path`, as text, so it can be compared with recorded URLs.
    QString url(const char *path) const { return _window.url(path); }

    // Opens the window's Browser with history on or off. Tests check the result, then reach the
    // window again through _window.browser().
    Browser *make_browser(bool enable_history) { return _window.open(enable_history); }

private slots:
    // Registers every page any test loads, including a '*' route that answers with a page titled
    // Other. A failed listen ends the whole test case.
    void initTestCase()
    {
        QVERIFY(_window.server().listen());
        _window.server().route("/a", "<html><head><title>Page A</title></head><body>A</body></html>");
        _window.server().route("/b", "<html><head><title>Page B</title></head><body>B</body></html>");
        _window.server().route("/menu", LINK_PAGE);
        // Two target=_blank links to /b, the second with rel noopener noreferrer.
        // firstAddressOfANewTabIsRecordedOnce clicks them by id.
        _window.server().route("/opener", "<html><head><title>Opener</title></head><body>"
                                 "<a id=blank href='/b' target=_blank>B in a new tab</a>"
                                 "<a id=noopener href='/b' target=_blank rel='noopener noreferrer'>B alone</a>"
                                 "</body></html>");
        // Max-Age=86400 makes the cookie last a day instead of ending with the session. The reset
        // child loads this page so the engine has something to store in the profile.
        LoopbackServer::Response cookie;
        cookie.body = "<html><head><title>Cookie</title></head><body>c</body></html>";
        cookie.headers.append(qMakePair(QByteArray("Set-Cookie"),
                                        QByteArray("session=kept; Max-Age=86400; Path=/")));
        _window.server().route("/cookie", cookie);
        _window.server().route("*", "<html><head><title>Other</title></head><body>x</body></html>");
        // Used only to find LOGO_PATH. The file must open, or the case fails before any test runs.
        TempDataDir locations; // for its LOGO_PATH
        QFile logo(locations.locations().LOGO_PATH);
        QVERIFY(logo.open(QIODevice::ReadOnly));
        LoopbackServer::Response png;
        png.content_type = "image/png";
        png.body = logo.readAll();
        // Served as image/png so the img in LINK_PAGE really loads. contextMenuEntries waits for
        // it to be complete.
        _window.server().route("/logo.png", png);
    }

    // Runs before every test function. A failed prepare() skips that test.
    void init()
    {
        QVERIFY(_window.prepare());
    }

    // Runs after every test function, even one that failed, so the next test does not inherit this
    // window.
    void cleanup()
    {
        _window.close();
    }

    // ---- Recording ---------------------------------------------------------

    void visitsAreRecordedWithTheTitleHalfASecondLater()
    {
        // The visit is written some time after the load. QTRY polls for up to five seconds. The
        // record must carry "Page A", the title that arrived with the load, not an empty one.
        QVERIFY(make_browser(true));
        BrowserTab *tab = _window.browser()->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(url("/a"))));
        QTRY_COMPARE_WITH_TIMEOUT(urls_of(_window.context().history().records()), QStringList{url("/a")}, 5000);
        QCOMPARE(record_title(_window.context().history().records()[0]), QStringLiteral("Page A"));

        // Placeholders are never recorded; the same address twice is.
        _window.browser()->go_home();
        QTRY_COMPARE(tab->url().toString(), QStringLiteral("about:home"));
        QVERIFY(webtest::load(tab->page(), QUrl(QStringLiteral("about:blank"))));
        QVERIFY(webtest::load(tab->page(), QUrl(url("/a"))));
        QTRY_COMPARE_WITH_TIMEOUT(urls_of(_window.context().history().records()), (QStringList{url("/a"), url("/a")}),
                                  5000);
        // 700 ms is longer than the recording delay. Exactly two records show that neither
        // about:home nor about:blank produced a third.
        QTest::qWait(700);
        QCOMPARE(_window.context().history().records().size(), std::size_t(2));
    }

    // A tab opened with its address records that address as a typed one
    // does: once, whichever way the tab came.
    void firstAddressOfANewTabIsRecordedOnce_data()
    {
        // Six ways a tab can open with /b as its first address. Each must add exactly one history
        // record.
        QTest::addColumn<QString>("way");
        QTest::newRow("address from outside (command line, hand-off)") << "outside";
        QTest::newRow("reopened closed tab (Ctrl+Shift+T)") << "reopened";
        QTest::newRow("page's window.open") << "window.open";
        QTest::newRow("page's target=_blank link") << "link";
        QTest::newRow("page's noopener link") << "noopener link";
        QTest::newRow("page's window.open, noopener") << "noopener window.open";
    }
    // Setup first: "reopened" opens and closes a /b tab so Ctrl+Shift+T has something to restore,
    // and the page-driven ways load /opener. The snapshot `before` is taken after a wait. Only the
    // new tab's visit may differ from it.
    void firstAddressOfANewTabIsRecordedOnce()
    {
        QFETCH(QString, way);
        QVERIFY(make_browser(true));
        const QString opened = url("/b");
        if (way == "reopened") {
            BrowserTab *tab = _window.browser()->add_tab(QUrl(opened));
            QTRY_COMPARE(tab->title(), QStringLiteral("Page B"));
            _window.browser()->close_tab(_window.browser()->tabs()->index_of(tab));
        } else if (way != "outside") {
            QVERIFY(webtest::load(_window.browser()->current_view()->page(), QUrl(url("/opener"))));
        }
        // Lets visits from the setup loads be recorded before the snapshot. Otherwise they would
        // appear in the comparison as if the new tab had made them.
        QTest::qWait(700);
        const QStringList before = urls_of(_window.context().history().records());
        const int tabs = _window.browser()->tabs()->count();

        if (way == "outside") {
            _window.browser()->open_addresses({opened});
        } else if (way == "reopened") {
            // The shortcut goes to the browser window itself, as a key press would.
            QTest::keyClick(_window.browser(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            // Only the four script keys reach this branch. value() would give an empty script for
            // any other name.
            const QHash<QString, QString> scripts = {
                {"link", "document.getElementById('blank').click()"},
                {"noopener link", "document.getElementById('noopener').click()"},
                {"window.open", "window.open('/b')"},
                {"noopener window.open", "window.open('/b', '_blank', 'noopener')"}};
            webtest::run_js(_window.browser()->current_view()->page(), scripts.value(way));
        }
        // Every way must open exactly one tab, and it becomes current_view. The title and record
        // checks then use that tab.
        QTRY_COMPARE(_window.browser()->tabs()->count(), tabs + 1);
        BrowserTab *tab = _window.browser()->current_view();
        QTRY_COMPARE_WITH_TIMEOUT(tab->title(), QStringLiteral("Page B"), 10000);
        // Waits past the recording delay again, so a second record for the same opening would show
        // up as an extra /b.
        QTest::qWait(700);
        QCOMPARE(urls_of(_window.context().history().records()), before + QStringList{opened});
    }

    // Two rows, both expecting no history file. With history on, a private tab is opened. With
    // history off, the ordinary tab is used.
    void privateTabsAndHistoryOffRecordNothing_data()
    {
        QTest::addColumn<bool>("history");
        QTest::newRow("private tab") << true;
        QTest::newRow("history off") << false;
    }
    // The `_is_private` comparison ties the rows together: private only in the history-on row.
    void privateTabsAndHistoryOffRecordNothing()
    {
        QFETCH(bool, history);
        QVERIFY(make_browser(history));
        if (history)
            _window.browser()->_add_private_tab();
        BrowserTab *tab = _window.browser()->current_view();
        QCOMPARE(tab->_is_private, history);
        QVERIFY(webtest::load(tab->page(), QUrl(url("/a"))));
        QVERIFY(webtest::load(tab->page(), QUrl(url("/b"))));
        QTest::qWait(800);
        // 800 ms covers the recording delay. The check is on the file itself, so it would catch
        // any write at all.
        QVERIFY(!QFileInfo::exists(_window.locations().HISTORY_PATH));
    }

    // skip_home gives a tab with no start page, so /b is its only recorded visit.
    void closedTabIsRecordedWithItsLastTitle()
    {
        QVERIFY(make_browser(true));
        BrowserTab *tab = _window.browser()->add_tab(QUrl(), /*skip_home=*/true);
        QVERIFY(webtest::load(tab->page(), QUrl(url("/b"))));
        QTRY_COMPARE(tab->title(), QStringLiteral("Page B"));
        QTRY_COMPARE_WITH_TIMEOUT(urls_of(_window.context().history().records()), QStringList{url("/b")}, 5000);

        // A visit still waiting for its timer when its tab goes away.
        _window.browser()->visit_recorder()->_record_history(tab, QUrl(url("/a")));
        const QPointer<BrowserTab> alive(tab);
        _window.browser()->close_tab(_window.browser()->tabs()->index_of(tab));
        // Runs the pending deleteLater now, so the QPointer shows the tab object is really gone
        // before the queued visit fires.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        // Still one record: closing the tab did not write the queued visit at once.
        QCOMPARE(_window.context().history().records().size(), std::size_t(1));

        QTRY_COMPARE_WITH_TIMEOUT(urls_of(_window.context().history().records()), (QStringList{url("/b"), url("/a")}),
                                  5000);
        // The late record for /a carries "Page B", the title the tab last had before it was
        // closed.
        QCOMPARE(record_title(_window.context().history().records()[1]), QStringLiteral("Page B"));
    }

    // ---- Context menu ------------------------------------------------------

    void contextMenuEntries_data()
    {
        // `tail` is what the program appends after the engine's own entries: a separator and
        // Bookmark or Unbookmark, then a separator and Inspect. When devtools are open, the last
        // separator and Inspect are gone.
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("bookmarked");
        QTest::addColumn<bool>("devtools");
        QTest::addColumn<QStringList>("tail");
        const QStringList plain_tail = {"-", "Bookmark", "-", "Inspect"};
        QTest::newRow("image") << "image" << false << false << plain_tail;
        QTest::newRow("link") << "link" << false << false << plain_tail;
        QTest::newRow("plain text") << "text" << false << false << plain_tail;
        QTest::newRow("bookmarked page") << "text" << true << false
                                         << QStringList{"-", "Unbookmark", "-", "Inspect"};
        QTest::newRow("devtools open") << "image" << false << true << QStringList{"-", "Bookmark"};
    }
    // Each row loads /menu, right-clicks one element and splits the menu into the engine's entries
    // (`standard`) and the program's tail.
    void contextMenuEntries()
    {
        QFETCH(QString, element);
        QFETCH(bool, bookmarked);
        QFETCH(bool, devtools);
        QFETCH(QStringList, tail);
        QVERIFY(make_browser(true));
        BrowserTab *tab = _window.browser()->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(url("/menu"))));
        // Until the image has loaded, the engine may not offer its image entries, and the
        // save-image placement check would have nothing to follow.
        QVERIFY(webtest::wait_for_js(tab->page(), "document.getElementById('image').complete"));
        // Stored twice, and once with a trailing "/", which is another address.
        if (bookmarked)
            write_file(_window.locations().BOOKMARKS_PATH, "[{\"url\": \"" + url("/menu").toUtf8() + "/\"}, {\"url\": \""
                                           + url("/menu").toUtf8() + "\"}, {\"url\": \""
                                           + url("/menu").toUtf8() + "\"}]");
        else
            write_file(_window.locations().BOOKMARKS_PATH, "[{\"url\": \"" + url("/menu").toUtf8() + "/\"}]");
        // Opens devtools for this tab before the menu is shown, for the row that expects no
        // Inspect.
        if (devtools)
            tab->_toggle_devtools();

        const QStringList entries = webtest::context_menu(tab, element);
        // More entries than the tail proves the engine's own entries are present. The joined list
        // is printed on failure.
        QVERIFY2(entries.size() > tail.size(), qPrintable(entries.join(", ")));
        // Counts Inspect from any source, so neither the program nor the engine may show it while
        // devtools are open.
        QCOMPARE(entries.count(QStringLiteral("Inspect")), devtools ? 0 : 1);
        QCOMPARE(entries.mid(entries.size() - tail.size()), tail);
        const QStringList standard = entries.mid(0, entries.size() - tail.size());
        // The label ends in U+2026, a single ellipsis character, not three dots.
        const QString save_as = QString::fromUtf8("Save Image As\u2026");
        if (element == QLatin1String("image")) {
            // Directly after the engine's own first "save image" entry.
            int engine_entry = -1;
            // Finds the first engine entry whose text, lowercased with '&' mnemonic markers
            // removed, contains "save image". For example, "Save &Image" becomes "save image" and
            // matches.
            for (int i = 0; i < standard.size() && engine_entry < 0; ++i) {
                QString text = standard[i].toLower();
                if (text.remove('&').contains("save image"))
                    engine_entry = i;
            }
            QVERIFY2(engine_entry >= 0, qPrintable(entries.join(", ")));
            // value() returns an empty string past the end, so a match in the last place fails the
            // comparison instead of reading out of range.
            QCOMPARE(standard.value(engine_entry + 1), save_as);
            QCOMPARE(standard.count(save_as), 1);
        } else {
            QVERIFY2(!standard.contains(save_as), qPrintable(entries.join(", ")));
        }
    }

    // History is off here. Bookmarking does not depend on it.
    void contextMenuBookmarkCommands()
    {
        QVERIFY(make_browser(false));
        BrowserTab *tab = _window.browser()->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(url("/menu"))));

        // The end of a load clears the status bar, so look at every message shown.
        QSignalSpy messages(_window.browser()->statusBar(), &QStatusBar::messageChanged);
        // context_menu with a third argument also triggers that entry. The returned list must
        // still contain it.
        QVERIFY(webtest::context_menu(tab, "text", "Bookmark").contains("Bookmark"));
        // The bookmark is read back from the file, with the page's title.
        QCOMPARE(urls_of(_load_bookmarks(_window.context().bookmarks())), QStringList{url("/menu")});
        QCOMPARE(record_title(_load_bookmarks(_window.context().bookmarks())[0]), QStringLiteral("Menu Page"));
        QVERIFY(messages.contains(QVariantList{QStringLiteral("Bookmarked: Menu Page")}));

        // The next menu reads the file anew.
        QVERIFY(webtest::context_menu(tab, "text", "Unbookmark").contains("Unbookmark"));
        // Removing the only bookmark leaves an empty JSON array, not a missing file.
        QCOMPARE(read_file(_window.locations().BOOKMARKS_PATH), QByteArray("[]"));
        QVERIFY(messages.contains(QVariantList{QStringLiteral("Bookmark removed")}));

        // A private tab's page can be bookmarked too.
        _window.browser()->_add_private_tab();
        BrowserTab *private_tab = _window.browser()->current_view();
        QVERIFY(webtest::wait_for_load(private_tab->page())); // its home page
        QVERIFY(webtest::load(private_tab->page(), QUrl(url("/menu"))));
        webtest::context_menu(private_tab, "text", "Bookmark");
        QCOMPARE(urls_of(_load_bookmarks(_window.context().bookmarks())), QStringList{url("/menu")});
    }

    // "Inspect" opens the developer tools of the tab whose menu it is, and
    // the next menu of that tab has no "Inspect" at all, neither the
    // program's nor the engine's own.
    void contextMenuInspectOpensTheTabsTools()
    {
        // Devtools must be closed at the start, so opening them can only come from the menu's
        // Inspect.
        QVERIFY(make_browser(false));
        BrowserTab *tab = _window.browser()->current_view();
        QVERIFY(webtest::load(tab->page(), QUrl(url("/menu"))));
        QVERIFY(!tab->devtools());

        QVERIFY(webtest::context_menu(tab, "text", "Inspect").contains("Inspect"));
        QVERIFY(tab->devtools() && tab->devtools()->isVisible());
        // The devtools view is attached to this tab's page, not to some other tab.
        QCOMPARE(tab->page()->devToolsPage(), tab->devtools()->page());
        const QStringList again = webtest::context_menu(tab, "text");
        // The program's tail shrinks to a separator and Bookmark.
        QCOMPARE(again.mid(again.size() - 2), (QStringList{"-", "Bookmark"}));
        QVERIFY2(!again.contains(QStringLiteral("Inspect")), qPrintable(again.join(", ")));
    }

    // Calls the tab commands directly and judges them by what the status bar showed and what the
    // bookmarks file holds.
    void bookmarkCommandsOnTheCurrentTab()
    {
        QVERIFY(make_browser(false));
        BrowserTab *tab = _window.browser()->current_view();
        // The end of a load clears the status bar, so look at every message shown.
        QSignalSpy messages(_window.browser()->statusBar(), &QStatusBar::messageChanged);
        // Counts the shown messages that begin with `prefix`. Each spy entry is the signal's
        // argument list, and its first value is the message text.
        auto said = [&messages](const QString &prefix) {
            int count = 0;
            for (const QVariantList &message : std::as_const(messages))
                count += message.value(0).toString().startsWith(prefix) ? 1 : 0;
            return count;
        };

        // The start page and a blank page: nothing stored, nothing said.
        QTRY_COMPARE(tab->url().toString(), QStringLiteral("about:home"));
        // The start page and about:blank are both refused, and together they must leave no
        // bookmarks file.
        _window.browser()->tab_commands()->_bookmark_current_tab();
        QVERIFY(webtest::load(tab->page(), QUrl(QStringLiteral("about:blank"))));
        _window.browser()->tab_commands()->_bookmark_current_tab();
        QVERIFY(!QFileInfo::exists(_window.locations().BOOKMARKS_PATH));
        QCOMPARE(said("Bookmarked"), 0);

        QVERIFY(webtest::load(tab->page(), QUrl(url("/a"))));
        QTRY_COMPARE(tab->title(), QStringLiteral("Page A"));
        _window.browser()->tab_commands()->_bookmark_current_tab();
        // Clearing between the two identical messages makes the second one a change the spy
        // records.
        _window.browser()->statusBar()->clearMessage();
        _window.browser()->tab_commands()->_bookmark_current_tab();
        // Both commands say "Bookmarked", yet the file holds /a once: a second bookmark of the
        // same address is not stored again.
        QCOMPARE(said("Bookmarked: Page A"), 2);
        QCOMPARE(urls_of(_load_bookmarks(_window.context().bookmarks())), QStringList{url("/a")});

        // Removing a bookmark that is not there still rewrites the file and says so.
        write_file(_window.locations().BOOKMARKS_PATH, "[ ]");
        _window.browser()->tab_commands()->_unbookmark_current_tab();
        QCOMPARE(read_file(_window.locations().BOOKMARKS_PATH), QByteArray("[]"));
        QCOMPARE(said("Bookmark removed"), 1);

        // A file that can neither be read nor moved aside: no success is claimed.
        messages.clear();
        // Not valid JSON, so reading fails and the program must try to move the file aside.
        write_file(_window.locations().BOOKMARKS_PATH, "{broken");
        // Every name a rescued copy could take is in use.
        QStringList taken = {_window.locations().BOOKMARKS_PATH + ".bad"};
        // With N as MAX_SET_ASIDE_COPIES, the list holds ".bad" and ".bad.1" through ".bad.(N-1)",
        // N names in all.
        for (int copy = 1; copy < MAX_SET_ASIDE_COPIES; ++copy)
            taken.append(_window.locations().BOOKMARKS_PATH + ".bad." + QString::number(copy));
        // A folder with a file in it occupies each name, so no copy can be moved there.
        for (const QString &name : std::as_const(taken))
            QVERIFY(QDir().mkpath(name + "/x"));
        _window.browser()->tab_commands()->_bookmark_current_tab();
        _window.browser()->tab_commands()->_unbookmark_current_tab();
        // Two commands, one "Could not read". The 50 ms wait then shows that no second one arrives
        // late.
        QTRY_COMPARE(said("Could not read"), 1);
        QTest::qWait(50);
        QCOMPARE(said("Could not read"), 1);
        // The prefix "Bookmark" covers both "Bookmarked" and "Bookmark removed", so neither
        // command claimed success.
        QCOMPARE(said("Bookmark"), 0);
        // With nowhere to move it, the damaged file is left exactly as it was.
        QCOMPARE(read_file(_window.locations().BOOKMARKS_PATH), QByteArray("{broken"));

        // A damaged file that can be moved aside: the notice comes after "Bookmarked: ".
        messages.clear();
        // Frees every set-aside name, so the next command can move the file to ".bad".
        for (const QString &name : std::as_const(taken))
            QVERIFY(QDir(name).removeRecursively());
        _window.browser()->tab_commands()->_bookmark_current_tab();
        QTRY_COMPARE(said("Could not read"), 1);
        // The last message names the moved copy by its native path.
        QVERIFY(messages.last().value(0).toString().contains(
            QDir::toNativeSeparators(_window.locations().BOOKMARKS_PATH + ".bad")));
        QCOMPARE(said("Bookmarked: Page A"), 1);
        // The damaged content now lives in ".bad", and the bookmarks file holds the new /a record.
        QCOMPARE(read_file(_window.locations().BOOKMARKS_PATH + ".bad"), QByteArray("{broken"));
        QCOMPARE(urls_of(_load_bookmarks(_window.context().bookmarks())), QStringList{url("/a")});
    }

    // Runs add_page_menu_entries on a plain QMenu, without the engine. The rows cover where "Save
    // Image As…" goes and when it is left out.
    void menuEntriesAreInsertedInOrder_data()
    {
        QTest::addColumn<QStringList>("standard");
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QStringList>("expected");
        const QString save_as = QString::fromUtf8("Save Image As\u2026");
        const QString img = QStringLiteral("https://x.example/i.png");
        // "Save &Image" matches once '&' is removed and the text is lowercased. The new entry goes
        // right after it, ahead of the later "Save image".
        QTest::newRow("first match in the middle")
            << QStringList{"Back", "-", "Save &Image", "Save image", "Copy image"} << img << true
            << QStringList{"Back", "-", "Save &Image", save_as, "Save image", "Copy image"};
        // The match is the last entry, "SAVE IMAGE" in capitals, so the new entry is appended.
        QTest::newRow("match is the last entry")
            << QStringList{"Copy image", "SAVE IMAGE"} << img << true
            << QStringList{"Copy image", "SAVE IMAGE", save_as};
        // "Save page" does not contain "save image". With no match, the entry goes at the end.
        QTest::newRow("no match") << QStringList{"Copy image", "Save page"} << img << true
                                  << QStringList{"Copy image", "Save page", save_as};
        // With no image, or no valid media address, nothing is inserted.
        QTest::newRow("not an image") << QStringList{"Save image"} << img << false
                                      << QStringList{"Save image"};
        QTest::newRow("invalid address") << QStringList{"Save image"} << QString() << true
                                         << QStringList{"Save image"};
    }
    // "-" in a row stands for a separator, both when building the menu and when reading it back.
    void menuEntriesAreInsertedInOrder()
    {
        QFETCH(QStringList, standard);
        QFETCH(QString, media);
        QFETCH(bool, image);
        QFETCH(QStringList, expected);
        QMenu menu;
        for (const QString &text : standard) {
            if (text == QLatin1String("-"))
                menu.addSeparator();
            else
                menu.addAction(text);
        }
        PageMenuRequest request;
        request.media_url = QUrl(media);
        request.media_is_image = image;
        request.page_url = QStringLiteral("https://page.example/");
        // With devtools present, the program's tail is only a separator and Bookmark, as the final
        // comparison expects.
        request.has_devtools = true;
        const PageMenuEntries entries = add_page_menu_entries(&menu, request);
        QStringList texts;
        for (QAction *action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, expected + QStringList({"-", "Bookmark"}));
        // save_image is set exactly in the rows where an entry was inserted, that is, where the
        // menu grew beyond `standard`.
        QCOMPARE(entries.save_image != nullptr, expected.size() > standard.size());
    }

    // ---- Settings ----------------------------------------------------------

    void openSettings_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("file_exists");
        QTest::newRow("cancel after changes") << false << true;
        QTest::newRow("save unchanged") << true << true;
        QTest::newRow("save without a settings file") << true << false;
    }
    // _open_settings runs the dialog modally. The answers queued here act on each modal window as
    // it appears, and any window that is not the settings dialog is closed.
    void openSettings()
    {
        QFETCH(bool, save);
        QFETCH(bool, file_exists);
        QVERIFY(make_browser(false));
        const QByteArray stored =
            "{\"search_engine\": \"DuckDuckGo\", \"experience\": \"cleanups\", \"enable_history\": true}";
        if (file_exists)
            write_file(_window.locations().SETTINGS_PATH, stored);

        ModalAnswers answers;
        QString engine_shown;
        answers.then([&](QWidget *window) {
            auto *dialog = qobject_cast<SettingsDialog *>(window);
            if (!dialog) {
                window->close();
                return;
            }
            // Records which engine the dialog shows, to compare it with the stored file.
            engine_shown = dialog->engine_combo->currentText();
            // Only the cancel row changes a value, so an unchanged file afterwards shows that
            // Cancel discarded the change.
            if (!save)
                dialog->history_cb->setChecked(false);
            ModalAnswers::click_later(
                button_with_text(dialog, save ? QStringLiteral("Save and Restart")
                                              : QStringLiteral("Cancel")));
        });
        ModalAnswers::BoxSeen seen;
        // Saving is followed by a message box. It is answered Ok, and its title, text, icon and
        // buttons are kept in `seen`.
        if (save)
            answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &seen));
        _open_settings(_window.browser(), _window.context());
        QVERIFY(answers.done());
        // Without a settings file, the dialog shows "Google Search".
        QCOMPARE(engine_shown, file_exists ? QStringLiteral("DuckDuckGo") : QStringLiteral("Google Search"));

        if (!save) {
            QCOMPARE(read_file(_window.locations().SETTINGS_PATH), stored);
            return;
        }
        // The written file holds exactly these eight keys, in this order, whichever keys the
        // stored file had.
        const Settings written = *load_settings(_window.locations().SETTINGS_PATH).record;
        QStringList keys;
        for (const auto &member : written.items())
            keys << QString::fromStdString(member.key());
        QCOMPARE(keys, (QStringList{"search_engine", "experience", "disable_ai", "block_promos",
                                    "enable_adblock", "enable_history", "save_cookies",
                                    "custom_url"}));
        QVERIFY(written["custom_url"].is_null());
        // With no file to start from, enable_history is written as false.
        QCOMPARE(written["enable_history"].get<bool>(), file_exists);
        QCOMPARE(seen.title, QStringLiteral("Restart Required"));
        QCOMPARE(seen.text,
                 QStringLiteral("Settings saved. Restart Quorvel for changes to take effect."));
        QCOMPARE(seen.icon, int(QMessageBox::NoIcon));
        QCOMPARE(seen.buttons.size(), 1);
    }

    void resetProfile_data()
    {
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("stuck_file");
        QTest::newRow("with history and bookmarks") << true << false;
        QTest::newRow("without history and bookmarks") << false << false;
        QTest::newRow("a file that cannot be deleted") << true << true;
    }
    // Prepares files the reset must delete (settings, records, allowlist, cache and storage
    // folders) and files it must keep (the filter list and an unrelated file in the data folder).
    void resetProfile()
    {
        QFETCH(bool, records);
        QFETCH(bool, stuck_file);
        write_file(_window.locations().SETTINGS_PATH, "{\"search_engine\": \"DuckDuckGo\", \"experience\": \"default\"}");
        if (records) {
            write_file(_window.locations().HISTORY_PATH, "[]");
            write_file(_window.locations().BOOKMARKS_PATH, "[]");
        }
        // Deletes the history file so the folder can take its name.
        if (stuck_file) {
            // A folder by the history file's name cannot be deleted as a file.
            QVERIFY(QFile::remove(_window.locations().HISTORY_PATH));
            QVERIFY(QDir().mkpath(_window.locations().HISTORY_PATH + "/inside"));
        }
        write_file(_window.locations().EASYLIST_PATH, "! filters");
        write_file(_window.locations().ADBLOCK_ALLOWLIST_PATH, "[\n  \"a.example\"\n]");
        write_file(_window.locations().DATA_DIR + "/other.txt", "mine");
        for (const QString &folder : {_window.locations().PROFILE_CACHE_PATH, _window.locations().PROFILE_STORAGE_PATH}) {
            QVERIFY(QDir().mkpath(folder + "/deep/er"));
            write_file(folder + "/deep/er/file", "x");
        }

        // Builds the dialog directly, with the context's profile reset, so the Reset Profile
        // button works without a Browser.
        SettingsDialog dialog(*load_settings(_window.locations().SETTINGS_PATH).record, nullptr, false,
                              &_window.context().profile_reset());
        dialog.show();
        ModalAnswers answers;
        ModalAnswers::BoxSeen question, done;
        // The first box is the confirmation, answered Yes. The second is the result, answered Ok.
        // Each records what it showed.
        answers.then(ModalAnswers::answer_box(QMessageBox::Yes, &question));
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &done));
        QTest::mouseClick(button_with_text(&dialog, QStringLiteral("Reset Profile")), Qt::LeftButton);
        QTRY_VERIFY(answers.done());
        QTRY_VERIFY(!dialog.isVisible());

        QCOMPARE(question.title, QStringLiteral("Reset Profile"));
        QCOMPARE(question.text, QStringLiteral("Are you sure you want to reset your profile?"));
        QCOMPARE(question.informative,
                 QStringLiteral("This will delete all your browsing history, cookies and settings!"));
        QCOMPARE(question.icon, int(QMessageBox::NoIcon));
        // No is the default button, so pressing Enter would not reset.
        QCOMPARE(question.default_button, int(QMessageBox::No));
        QCOMPARE(question.buttons.size(), 2);

        // After a reset, the dialog closes as rejected, not as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(_window.locations().SETTINGS_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().BOOKMARKS_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().ADBLOCK_ALLOWLIST_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().PROFILE_CACHE_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().PROFILE_STORAGE_PATH));
        // The filter list and unrelated files in the data folder survive the reset.
        QCOMPARE(read_file(_window.locations().EASYLIST_PATH), QByteArray("! filters"));
        QCOMPARE(read_file(_window.locations().DATA_DIR + "/other.txt"), QByteArray("mine"));
        QCOMPARE(done.title, QStringLiteral("Profile Reset"));
        // The history folder could not be deleted. The result box names its native path and shows
        // a warning instead of the plain notice.
        if (stuck_file) {
            QVERIFY(QFileInfo::exists(_window.locations().HISTORY_PATH));
            QVERIFY2(done.text.contains(QDir::toNativeSeparators(_window.locations().HISTORY_PATH)), qPrintable(done.text));
            QCOMPARE(done.icon, int(QMessageBox::Warning));
        } else {
            QVERIFY(!QFileInfo::exists(_window.locations().HISTORY_PATH));
            QCOMPARE(done.text, QStringLiteral("Profile has been reset. Quorvel will now close."));
            QCOMPARE(done.icon, int(QMessageBox::Information));
        }
    }

    // Queues a visit, then resets before its timer fires. The reset must keep that visit from
    // writing a new history file.
    void visitPendingAtResetIsNotWritten()
    {
        QVERIFY(make_browser(true));
        write_file(_window.locations().SETTINGS_PATH, "{\"search_engine\": \"DuckDuckGo\", \"experience\": \"default\"}");
        _window.browser()->visit_recorder()->_record_history(_window.browser()->current_view(), QUrl(url("/a")));

        ModalAnswers answers;
        // The first modal is the settings dialog. Its Reset Profile button is clicked, then the
        // confirmation and result boxes are answered.
        answers.then([](QWidget *dialog) {
            ModalAnswers::click_later(button_with_text(dialog, QStringLiteral("Reset Profile")));
        });
        answers.then(ModalAnswers::answer_box(QMessageBox::Yes));
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok));
        _open_settings(_window.browser(), _window.context());
        QVERIFY(answers.done());
        QVERIFY(!QFileInfo::exists(_window.locations().SETTINGS_PATH));
        // 700 ms is past the recording delay, so the queued visit has had its chance to be
        // written.
        QTest::qWait(700);
        QVERIFY(!QFileInfo::exists(_window.locations().HISTORY_PATH));
        // Bookmarking after the reset must not create a new bookmarks file either.
        _window.browser()->tab_commands()->_bookmark_current_tab();
        QVERIFY(!QFileInfo::exists(_window.locations().BOOKMARKS_PATH));
    }

    void resetProfileAnsweredNoChangesNothing()
    {
        const QByteArray stored = "{\"search_engine\": \"DuckDuckGo\", \"experience\": \"default\"}";
        write_file(_window.locations().SETTINGS_PATH, stored);
        write_file(_window.locations().HISTORY_PATH, "[]");
        QVERIFY(QDir().mkpath(_window.locations().PROFILE_STORAGE_PATH));

        SettingsDialog dialog(*load_settings(_window.locations().SETTINGS_PATH).record, nullptr, false,
                              &_window.context().profile_reset());
        dialog.show();
        // An unsaved change to the form, which must still be there after No.
        dialog.history_cb->setChecked(true);
        ModalAnswers answers;
        answers.then(ModalAnswers::answer_box(QMessageBox::No));
        QTest::mouseClick(button_with_text(&dialog, QStringLiteral("Reset Profile")), Qt::LeftButton);
        QTRY_VERIFY(answers.done());
        // Gives anything that follows the No answer time to run before the checks.
        QTest::qWait(50);

        // Answering No leaves the dialog open with its edits, and every file and folder as it was.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.history_cb->isChecked());
        QCOMPARE(read_file(_window.locations().SETTINGS_PATH), stored);
        QVERIFY(QFileInfo::exists(_window.locations().HISTORY_PATH));
        QVERIFY(QFileInfo::exists(_window.locations().PROFILE_STORAGE_PATH));
    }

    // The whole reset in a program of its own: it must end with status 0,
    // and the next start must ask for settings again.
    void resetEndsTheProgramAndTheNextStartAsksAgain()
    {
        // Fills the profile and starts this same test program in child mode, passing the cookie
        // page's address. The child's output goes to this process's output.
        write_file(_window.locations().SETTINGS_PATH,
                   "{\"search_engine\": \"DuckDuckGo\", \"experience\": \"quorvel\", "
                   "\"enable_history\": true}");
        write_file(_window.locations().HISTORY_PATH, history_json({{url("/a"), "A"}}));
        write_file(_window.locations().BOOKMARKS_PATH, history_json({{url("/a"), "A"}}));
        write_file(_window.locations().EASYLIST_PATH, "! filters");
        for (const QString &folder : {_window.locations().PROFILE_CACHE_PATH, _window.locations().PROFILE_STORAGE_PATH}) {
            QVERIFY(QDir().mkpath(folder));
            write_file(folder + "/marker", "x");
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--reset-profile-child"), url("/cookie")});
        // The child loads from this process's server: wait with the event loop running.
        QSignalSpy finished(&child, &QProcess::finished);
        QVERIFY(child.waitForStarted());
        QVERIFY(finished.wait(60000));
        // The child's own 45 s watchdog exits with 3, and an unfinished answer sequence returns 4.
        // Only a normal exit with 0 passes.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(_window.locations().SETTINGS_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().HISTORY_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().BOOKMARKS_PATH));
        // Not even what the engine wrote there after the reset is left.
        QVERIFY(!QFileInfo::exists(_window.locations().PROFILE_CACHE_PATH));
        QVERIFY(!QFileInfo::exists(_window.locations().PROFILE_STORAGE_PATH));
        QCOMPARE(read_file(_window.locations().EASYLIST_PATH), QByteArray("! filters"));

        // The first-run callback counts its calls and answers Rejected. One call with no settings
        // returned shows that the next start asks again.
        int first_run_shown = 0;
        const std::optional<Settings> chosen = settings_for_start(_window.locations().SETTINGS_PATH, [&](QWidget *) {
            ++first_run_shown;
            return int(QDialog::Rejected);
        });
        QCOMPARE(first_run_shown, 1);
        QVERIFY(!chosen);
    }
};

namespace {

// The child of resetEndsTheProgramAndTheNextStartAsksAgain: the program's
// own window on the data folder the parent prepared; visits a page that
// sets a cookie, opens the settings, resets the profile, answers both boxes
// and returns what the event loop returns.
int run_reset_profile_child(int argc, char *argv[])
{
    // main passes this only when argc > 2, so argv[2] exists.
    const QUrl cookie_page(QString::fromLocal8Bit(argv[2]));
    // As the program does it: the context outlives the application object
    // and with it the web engine.
    ProfileContext context(data_locations_from_environment(QStringLiteral(QUORVEL_SOURCE_DIR)));
    // Qt WebEngine needs this attribute set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The profile is parented to the application object and set up for the context's data
    // locations before any page loads.
    auto *profile = new QWebEngineProfile(QStringLiteral("Quorvel"), &app);
    configure_profile(profile, context.locations());

    Browser window(context, QStringLiteral("DuckDuckGo"), QStringLiteral("quorvel"), false, false,
                   QString(), profile, true);
    window.show();

    ModalAnswers answers;
    // The first modal is the settings dialog. Any button labelled Reset Profile is clicked, and
    // the two boxes after it are answered Yes and Ok.
    answers.then([](QWidget *dialog) {
        for (auto *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Reset Profile"))
                ModalAnswers::click_later(button);
        }
    });
    answers.then(ModalAnswers::answer_box(QMessageBox::Yes));
    answers.then(ModalAnswers::answer_box(QMessageBox::Ok));
    bool opened = false;
    // Reacts only to the first finished load whose path is /cookie, so loads of other pages do not
    // open the settings.
    QObject::connect(window.current_view(), &QWebEngineView::loadFinished, &window,
                     [&window, &opened, &context](bool) {
                         if (opened || window.current_view()->url().path() != QLatin1String("/cookie"))
                             return;
                         opened = true;
                         // The zero timer opens the settings from the event loop after the load
                         // handler has returned, not inside the signal.
                         QTimer::singleShot(0, &window, [&window, &context] { _open_settings(&window, context); });
                     });
    window.current_view()->setUrl(cookie_page);
    // Watchdog: after 45 s it prints how many windows were answered and which modal is open.
    // std::_Exit(3) ends the process at once, without running destructors.
    QTimer::singleShot(45000, &app, [&answers] {
        QWidget *modal = QApplication::activeModalWidget();
        fprintf(stderr, "reset child: timed out after %d answers; modal window: %s\n",
                answers.answered(), modal ? modal->metaObject()->className() : "none");
        std::_Exit(3);
    });
    // The reset is expected to end the event loop. Its status is returned unless the answers are
    // incomplete.
    const int status = app.exec();
    if (!answers.done()) {
        fprintf(stderr, "reset child: only %d windows answered\n", answers.answered());
        // A status distinct from the watchdog's 3 and from success, so the parent's exit code
        // check fails.
        return 4;
    }
    return status;
}

} // namespace

// Child mode is checked before any QApplication is created, because the child builds its own with
// the attribute it needs. Otherwise the test object runs through QTest.
int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "--reset-profile-child") == 0)
        return run_reset_profile_child(argc, argv);
    QApplication app(argc, argv);
    TestRecordsWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordswindow.moc"
