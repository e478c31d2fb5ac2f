// The history and bookmark side bar as the user meets it in the real window:
// the panels beside the tabs, their rows, a click that opens a row's address,
// deleting one row or all of them, and a damaged file reported in the
// status bar.
#include "core/datalocations.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "records/recordfiles.h"
#include "records/recordpanel.h"
#include "records/recordsidebar.h"

#include "loopbackserver.h"
#include "modalanswers.h"
#include "recordfiletext.h"
#include "tempdatadir.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;
using namespace recordtest;

using nlohmann::ordered_json;

namespace {

// What a row shows, as the user reads it: the label's rendered text.
struct ShownRow
{
    QString address; // the item's stored address
    QString text;    // the label's text as rendered, lines joined by "|"
};

// Reads every row in list order, taking the address from the item's UserRole data and the text
// from the first QLabel in the row widget. Each item must carry a row widget holding a label, as
// the panels build them.
QList<ShownRow> shown_rows(QListWidget *list)
{
    QList<ShownRow> rows;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        auto *label = list->itemWidget(item)->findChild<QLabel *>();
        QTextDocument document;
        // Parsing the label as HTML turns entities such as &amp; back into their characters, so
        // tests compare against the literal title and address.
        document.setHtml(label->text());
        QString text = document.toPlainText();
        text.replace(QChar(0x2028), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
        rows.append({item->data(Qt::UserRole).toString(), text});
    }
    return rows;
}

// The delete button is found as the QPushButton inside the row's widget; findChild returns the
// first one it meets.
QPushButton *row_delete_button(QListWidget *list, int row)
{
    return list->itemWidget(list->item(row))->findChild<QPushButton *>();
}

} // namespace

// Each test builds its own Browser on a fresh data directory and profile. The loopback server
// lives for the whole run, so its addresses stay the same from test to test.
class TestRecordSideBar : public QObject
{
    Q_OBJECT

    LoopbackServer _server;
    // Recreated by init() for every test, so record files written by one test never reach the
    // next.
    std::unique_ptr<TempDataDir> _data;
    std::unique_ptr<QWebEngineProfile> _profile;
    // Reset first in cleanup(), before the profile and data directory it was built on.
    std::unique_ptr<Browser> _browser;

    // Full loopback address for a path, as text, so it can be compared with the URL bar and with
    // stored records.
    QString url(const char *path) const { return _server.url(QString::fromLatin1(path)).toString(); }

    // Returns null if the window is never exposed, which the callers' QVERIFY turns into a
    // failure. The flag is passed to the Browser as its last argument.
    Browser *make_browser(bool enable_history)
    {
        // "quorvel" opens the start page (a placeholder address); the custom
        // engine keeps every other address on the loopback server.
        _browser = std::make_unique<Browser>(
            QStringLiteral("__custom__"), QStringLiteral("quorvel"), false, false,
            url("/search?q={}"), _profile.get(), enable_history);
        // Shown before waiting: later clicks on list rows and geometry checks need a mapped
        // window.
        _browser->show();
        if (!QTest::qWaitForWindowExposed(_browser.get()))
            return nullptr;
        return _browser.get();
    }

private slots:
    // Routes are registered once for all tests. The "*" route answers every other path, so any
    // other address still loads a page.
    void initTestCase()
    {
        QVERIFY(_server.listen());
        _server.route("/a", "<html><head><title>Page A</title></head><body>A</body></html>");
        _server.route("/b", "<html><head><title>Page B</title></head><body>B</body></html>");
        _server.route("*", "<html><head><title>Other</title></head><body>x</body></html>");
    }

    // Each test starts with an empty data directory and its own profile. A temporary directory
    // that fails to set up stops the test here.
    void init()
    {
        _data = std::make_unique<TempDataDir>();
        QVERIFY(_data->isValid());
        _profile = std::make_unique<QWebEngineProfile>();
    }

    // Order matters: the browser goes before the profile it was handed, and both go before the
    // data directory they may still use.
    void cleanup()
    {
        _browser.reset();
        _profile.reset();
        _data.reset();
    }

    // Checks the built widgets' placement and styling rather than behaviour, so any change to the
    // panels' look has to be mirrored here.
    void panelsAreBuiltBesideTheTabs()
    {
        QVERIFY(make_browser(true));
        // The file is written after the browser exists. The one row found below shows the panel
        // reads the file when toggled open, not when it is constructed.
        write_file(data_locations().HISTORY_PATH, history_json({{url("/a"), "A"}}));
        // The side bar's panels sit in the same splitter as the tabs, with history at index 1 and
        // bookmarks at index 2.
        auto *splitter = qobject_cast<QSplitter *>(_browser->tabs()->parentWidget());
        QVERIFY(splitter);
        QCOMPARE(splitter->indexOf(_browser->side_bar()->history_panel()), 1);
        QCOMPARE(splitter->indexOf(_browser->side_bar()->bookmarks_panel()), 2);

        const struct
        {
            RecordPanel *panel;
            QListWidget *list;
            const char *title;
        } panels[] = {{_browser->side_bar()->history_panel(), _browser->side_bar()->history_panel()->list(), "  Search History"},
                      {_browser->side_bar()->bookmarks_panel(), _browser->side_bar()->bookmarks_panel()->list(), "  Bookmarks"}};
        // Both panels start hidden and are fixed at 320 pixels wide. They share the header,
        // delete-all and list styles, and only the header title differs.
        for (const auto &expected : panels) {
            QVERIFY(expected.panel->isHidden());
            QCOMPARE(expected.panel->list(), expected.list);
            QCOMPARE(expected.panel->minimumWidth(), 320);
            QCOMPARE(expected.panel->maximumWidth(), 320);
            // The first QLabel found under the panel is taken to be its header.
            auto *header = expected.panel->findChild<QLabel *>();
            QCOMPARE(header->text(), QString::fromLatin1(expected.title));
            QCOMPARE(header->styleSheet(),
                     QStringLiteral("font-size: 15px; font-weight: bold; padding: 8px 0;"));
            QPushButton *delete_all = expected.panel->delete_all_button();
            QCOMPARE(delete_all->text(), QStringLiteral("Delete All"));
            QCOMPARE(delete_all->styleSheet(),
                     QStringLiteral("color: #d32f2f; border: 1px solid #d32f2f; font-size: 12px; "
                                    "padding: 4px 12px;"));
            QCOMPARE(delete_all->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(expected.list->styleSheet(),
                     QStringLiteral("QListWidget { border: none; font-size: 13px; }"
                                    "QListWidget::item { padding: 8px 10px; border-bottom: 1px "
                                    "solid #e0e0e0; }QListWidget::item:hover { background: #f0f0f0; }"));
            QCOMPARE(expected.list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }

        // Opening the history panel fills it from the file written above: one record gives one
        // row.
        _browser->side_bar()->_toggle_history_panel();
        QCOMPARE(_browser->side_bar()->history_panel()->list()->count(), 1);
        QListWidgetItem *item = _browser->side_bar()->history_panel()->list()->item(0);
        QCOMPARE(item->sizeHint(), QSize(300, 60));
        QWidget *row = _browser->side_bar()->history_panel()->list()->itemWidget(item);
        QCOMPARE(row->layout()->contentsMargins(), QMargins(10, 6, 6, 6));
        auto *label = row->findChild<QLabel *>();
        QCOMPARE(label->textFormat(), Qt::RichText);
        QVERIFY(label->wordWrap());
        // The raw markup is compared, so any change to the spacing or quoting inside the row label
        // breaks this check. The title is in bold, and the address below it is small and gray.
        QCOMPARE(label->text(), QStringLiteral("<b>A</b><br><span style='color:gray;font-size:11px;'>")
                                    + url("/a") + QStringLiteral("</span>"));
        QPushButton *remove = row_delete_button(_browser->side_bar()->history_panel()->list(), 0);
        QCOMPARE(remove->text(), QString(QChar(0x2715)));
        QCOMPARE(remove->size(), QSize(28, 28));
        QCOMPARE(remove->styleSheet(), QStringLiteral("border: none; color: #999; font-size: 14px;"));
        QCOMPARE(remove->cursor().shape(), Qt::PointingHandCursor);
    }

    // The saved list mixes a repeated address, a bare string, a record with an empty title, and a
    // title with markup characters. Together they cover each rule the history panel applies to its
    // rows.
    void historyPanelShowsEachAddressOnceNewestFirst()
    {
        QVERIFY(make_browser(true));
        RecordList records;
        for (const char *text : {
                 "{\"url\": \"https://a.example/\", \"title\": \"A old\", \"time\": \"t\"}",
                 "{\"url\": \"https://b.example/\", \"title\": \"B\", \"time\": \"t\"}",
                 "\"a note someone wrote\"",
                 "{\"url\": \"https://c.example/?x=1&y=<2>\", \"title\": \"\", \"time\": \"t\"}",
                 "{\"url\": \"https://m.example/\", \"title\": \"Tom & <Jerry> \\\"quoted\\\"\", \"time\": \"t\"}",
                 "{\"url\": \"https://a.example/\", \"title\": \"A new\", \"time\": \"t\"}"})
            records.push_back(ordered_json::parse(text));
        // _save_history returns false on failure, which stops the test before the panel is opened.
        QVERIFY(_save_history(records));

        _browser->side_bar()->_toggle_history_panel();
        QVERIFY(!_browser->side_bar()->history_panel()->isHidden());
        const QList<ShownRow> rows = shown_rows(_browser->side_bar()->history_panel()->list());
        // Six records become four rows. The bare string gets no row, and a.example appears once
        // under its last title "A new", first because it came last. M, C and B follow, newest to
        // oldest.
        QCOMPARE(rows.size(), 4);
        const QStringList expected_addresses = {"https://a.example/", "https://m.example/",
                                                "https://c.example/?x=1&y=<2>", "https://b.example/"};
        // Titles and addresses holding &, < and quotes must read back literally after rendering,
        // so the panel has to escape them for its rich-text label.
        const QStringList expected_texts = {
            "A new|https://a.example/",
            "Tom & <Jerry> \"quoted\"|https://m.example/",
            // No title: the address twice, both literal.
            "https://c.example/?x=1&y=<2>|https://c.example/?x=1&y=<2>",
            "B|https://b.example/"};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].address, expected_addresses[i]);
            QCOMPARE(rows[i].text, expected_texts[i]);
        }

        // Deleting A's row removes every visit of A, keeps the rest, note
        // included; the click on the button does not open the row.
        QTest::mouseClick(row_delete_button(_browser->side_bar()->history_panel()->list(), 0), Qt::LeftButton);
        // The URL bar must not have switched to A's address: a click on the row's button must not
        // also open the row.
        QVERIFY(_browser->url_bar()->text() != QStringLiteral("https://a.example/"));
        const RecordList left = _load_history();
        // Six records minus A's two visits leaves four, in their original file order: B, the note,
        // C, M.
        QCOMPARE(left.size(), std::size_t(4));
        // The bare-string note survives unchanged, still at its position in the file.
        QCOMPARE(left[1], ordered_json("a note someone wrote"));
        // The note has no address and shows here as an empty string.
        QCOMPARE(urls_of(left),
                 (QStringList{"https://b.example/", "", "https://c.example/?x=1&y=<2>",
                              "https://m.example/"}));
        // The row count is polled because the panel may rebuild after the click returns. Three
        // rows remain, and M, the next newest, moves to the top.
        QTRY_COMPARE(_browser->side_bar()->history_panel()->list()->count(), 3);
        QCOMPARE(shown_rows(_browser->side_bar()->history_panel()->list()).first().address,
                 QStringLiteral("https://m.example/"));
    }

    // Built with the history flag false; the bookmarks panel still reads its own file.
    void bookmarksPanelKeepsFileOrderAndDuplicates()
    {
        QVERIFY(make_browser(false));
        // Four records: one address saved twice under two titles, and one record with no address
        // at all.
        QVERIFY(_save_bookmarks({ordered_json::parse("{\"url\": \"https://z.example/\", \"title\": \"Z\"}"),
                                 ordered_json::parse("{\"title\": \"no address\"}"),
                                 ordered_json::parse("{\"url\": \"https://a.example/\", \"title\": \"A\"}"),
                                 ordered_json::parse("{\"url\": \"https://z.example/\", \"title\": \"Z2\"}")}));
        _browser->side_bar()->_toggle_bookmarks_panel();
        QStringList texts;
        for (const ShownRow &row : shown_rows(_browser->side_bar()->bookmarks_panel()->list()))
            texts << row.text;
        // Unlike history, bookmarks keep file order and every duplicate. The record without an
        // address shows its title over an empty second line.
        QCOMPARE(texts, (QStringList{"Z|https://z.example/", "no address|", "A|https://a.example/",
                                     "Z2|https://z.example/"}));

        // Both records of Z go with one row's delete button.
        QTest::mouseClick(row_delete_button(_browser->side_bar()->bookmarks_panel()->list(), 3), Qt::LeftButton);
        // Deleting row 3 (Z2) removes by address, so the first Z record goes too. What remains
        // keeps its order.
        QCOMPARE(urls_of(_load_bookmarks()), (QStringList{"", "https://a.example/"}));
        QTRY_COMPARE(_browser->side_bar()->bookmarks_panel()->list()->count(), 2);
    }

    // Clicks land on the list viewport at a point inside an item's rectangle, as a user's click
    // would, rather than emitting the list's signals directly.
    void clickingARowOpensItsAddress()
    {
        QVERIFY(make_browser(true));
        // The first bookmark has no address; the second points at the loopback page /b.
        write_file(data_locations().BOOKMARKS_PATH, "[{\"title\": \"nowhere\"}, {\"url\": \"" + url("/b").toUtf8()
                                       + "\", \"title\": \"B\"}]");
        _browser->side_bar()->_toggle_bookmarks_panel();
        QListWidget *list = _browser->side_bar()->bookmarks_panel()->list();
        BrowserTab *tab = _browser->current_view();

        // A row without an address does nothing.
        QTRY_COMPARE(_browser->url_bar()->text(), QStringLiteral("about:home"));
        // With the start page settled as about:home, an unchanged URL bar afterwards means the
        // click did nothing, not that a load was still under way.
        const QRect empty_row = list->visualItemRect(list->item(0));
        // A point 20 pixels in and 10 down from the row's top-left corner falls inside the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty_row.topLeft() + QPoint(20, 10));
        // A fixed wait: nothing is expected to happen, so there is no signal to wait on.
        QTest::qWait(300);
        QCOMPARE(_browser->url_bar()->text(), QStringLiteral("about:home"));
        QCOMPARE(tab->url().toString(), QStringLiteral("about:home"));

        // The spy is attached before the click, so a fast load is not missed.
        QSignalSpy finished(tab, &QWebEngineView::loadFinished);
        const QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(20, 10));
        // A real page load through the web engine is given up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        QCOMPARE(tab->url().toString(), url("/b"));
        QCOMPARE(_browser->url_bar()->text(), url("/b"));
        // Opening an address leaves the bookmarks panel open.
        QVERIFY(!_browser->side_bar()->bookmarks_panel()->isHidden());
    }

    // Runs every combination of panel and answer to the confirmation box.
    void deleteAllAsksFirst_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("yes");
        QTest::newRow("history, no") << true << false;
        QTest::newRow("history, yes") << true << true;
        QTest::newRow("bookmarks, no") << false << false;
        QTest::newRow("bookmarks, yes") << false << true;
    }
    void deleteAllAsksFirst()
    {
        QFETCH(bool, history);
        QFETCH(bool, yes);
        // Both files hold the same kind of records, so the history JSON also serves as the
        // bookmarks file.
        QVERIFY(make_browser(true));
        const QString path = history ? data_locations().HISTORY_PATH : data_locations().BOOKMARKS_PATH;
        const QByteArray before = history_json({{url("/a"), "A"}, {url("/b"), "B"}});
        write_file(path, before);
        RecordPanel *panel = history ? _browser->side_bar()->history_panel() : _browser->side_bar()->bookmarks_panel();
        if (history)
            _browser->side_bar()->_toggle_history_panel();
        else
            _browser->side_bar()->_toggle_bookmarks_panel();
        QCOMPARE(panel->list()->count(), 2);

        // The queued answer closes the confirmation box with Yes or No. It records the box's
        // title, text, buttons and default button in seen.
        ModalAnswers answers;
        ModalAnswers::BoxSeen seen;
        answers.then(ModalAnswers::answer_box(yes ? QMessageBox::Yes : QMessageBox::No, &seen));
        QTest::mouseClick(panel->delete_all_button(), Qt::LeftButton);
        QTRY_VERIFY(answers.done());

        QCOMPARE(seen.title, history ? QStringLiteral("Delete All History")
                                     : QStringLiteral("Delete All Bookmarks"));
        QCOMPARE(seen.text,
                 history ? QStringLiteral("Are you sure you want to delete your entire search history?")
                         : QStringLiteral("Are you sure you want to delete all your bookmarks?"));
        QCOMPARE(seen.buttons.size(), 2);
        // No is the default button, so pressing Enter keeps the records.
        QCOMPARE(seen.default_button, int(QMessageBox::No));
        // Yes leaves the file as an empty JSON array rather than deleting it. No leaves its bytes
        // exactly as written.
        QCOMPARE(read_file(path), yes ? QByteArray("[]") : before);
        QCOMPARE(panel->list()->count(), yes ? 0 : 2);
    }

    // Only one panel is open at a time, and toggling the open panel closes it.
    void openingOnePanelHidesTheOther()
    {
        QVERIFY(make_browser(true));
        RecordPanel *history = _browser->side_bar()->history_panel();
        RecordPanel *bookmarks = _browser->side_bar()->bookmarks_panel();
        _browser->side_bar()->_toggle_history_panel();
        QVERIFY(!history->isHidden() && bookmarks->isHidden());
        _browser->side_bar()->_toggle_bookmarks_panel();
        QVERIFY(history->isHidden() && !bookmarks->isHidden());
        // No bookmarks file has been written yet, so the panel opens empty.
        QCOMPARE(bookmarks->list()->count(), 0);

        // An open panel is a snapshot: a new bookmark shows after reopening.
        QVERIFY(_add_bookmark(url("/a"), QStringLiteral("A")));
        // The file now holds the bookmark, but the open panel is not refreshed.
        QCOMPARE(bookmarks->list()->count(), 0);
        _browser->side_bar()->_toggle_bookmarks_panel();
        // A second toggle on the open panel hides it, leaving both panels closed.
        QVERIFY(history->isHidden() && bookmarks->isHidden());
        _browser->side_bar()->_toggle_bookmarks_panel();
        // Reopening reads the file again and shows the new bookmark.
        QCOMPARE(bookmarks->list()->count(), 1);
    }

    void damagedFileIsReportedInTheStatusBar()
    {
        QVERIFY(make_browser(true));
        // A file cut off in the middle of a record cannot be parsed.
        write_file(data_locations().HISTORY_PATH, "[{\"url\": ");
        _browser->side_bar()->_toggle_history_panel();
        // The damaged file yields an empty panel rather than a failure.
        QCOMPARE(_browser->side_bar()->history_panel()->list()->count(), 0);
        // The status bar must name the path with ".bad" appended, in native separators. The actual
        // message is printed if the check fails.
        QTRY_VERIFY2(_browser->statusBar()->currentMessage().contains(
                         QDir::toNativeSeparators(data_locations().HISTORY_PATH + ".bad")),
                     qPrintable(_browser->statusBar()->currentMessage()));
        // The damaged content is kept byte for byte under the .bad name.
        QCOMPARE(read_file(data_locations().HISTORY_PATH + ".bad"), QByteArray("[{\"url\": "));
    }
};

// QTEST_MAIN creates a full application object, which these window tests need.
QTEST_MAIN(TestRecordSideBar)
#include "tst_recordsidebar.moc"
