// The history and bookmark side bar as the user meets it in the real window:
// the panels beside the tabs, their rows, a click that opens a row's address,
// deleting one row or all of them, and a damaged file reported in the
// status bar.
#include "core/datalocations.h"
#include "core/userfiles.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "core/recordlist.h"
#include "panels/recordlistmodel.h"
#include "panels/recordpanel.h"
#include "panels/recordrowdelegate.h"
#include "panels/recordsidebar.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"

#include "loopbackwindow.h"
#include "modalanswers.h"
#include "recordfiletext.h"
#include "tempdatadir.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QWebEngineProfile>

#include <future>
#include <memory>
#include <utility>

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

// Reads rows through the model rather than the screen: each row's HtmlRole is rendered as plain
// text, so entities such as &amp; come back as the characters a user reads, and
// "<b>A</b><br><span…>addr</span>" becomes "A|addr".
QList<ShownRow> shown_rows(QListView *list)
{
    QList<ShownRow> rows;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        // A fresh document per row, so nothing of the previous row's HTML is left in it.
        QTextDocument document;
        document.setHtml(index.data(RecordListModel::HtmlRole).toString());
        QString text = document.toPlainText();
        // QTextDocument may give a line break as U+2028 or as a newline; both become "|", so one
        // expected string covers either.
        text.replace(QChar(0x2028), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
        rows.append({index.data(Qt::UserRole).toString(), text});
    }
    return rows;
}

// Where a row's "✕" button is on screen.
QRect row_delete_button(QListView *list, int row)
{
    // Uses the delegate's own function on the row's current rectangle, so the click lands where
    // the button is painted wherever the row has scrolled to.
    return RecordRowDelegate::delete_button_rect(list->visualRect(list->model()->index(row, 0)));
}

void click_row_delete_button(QListView *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_delete_button(list, row).center());
}

// Keeps the record writer's thread in a job of its own until released, or
// until the test ends, however it ends.
class WriterHold final
{
public:
    // Queues a job on the record writer whose work blocks on the shared future until release();
    // jobs queued after it, such as reading a changed file, wait behind it on the same thread.
    explicit WriterHold(ProfileContext &context)
    {
        // The job's lambda holds a copy of the shared future, not the promise, so it can wait
        // after this object is gone.
        const std::shared_future<void> released = _release.get_future().share();
        context.record_writer().enqueue(context.locations().DATA_DIR + QStringLiteral("/elsewhere.json"),
                                        [released] { released.wait(); }, [] {});
    }
    // Releases on every exit, including a QVERIFY that returns early, so the writer thread is
    // never left blocked after the test.
    ~WriterHold() { release(); }
    WriterHold(const WriterHold &) = delete;
    WriterHold &operator=(const WriterHold &) = delete;

    void release()
    {
        // std::exchange makes release() run once: a second call, from the destructor after an
        // explicit release, sees true and skips set_value, which would throw on a promise already
        // set.
        if (!std::exchange(_released, true))
            _release.set_value();
    }

private:
    std::promise<void> _release;
    bool _released = false;
};

} // namespace

// Drives one real browser window per test: init prepares it and cleanup closes it, while the
// loopback server listens once for the whole run.
class TestRecordSideBar : public QObject
{
    Q_OBJECT

    LoopbackWindow _window;

    // An address on the loopback server for `path`.
    QString url(const char *path) const { return _window.url(path); }

    // The browser window, or null when it could not be opened; tests QVERIFY it.
    Browser *make_browser(bool enable_history) { return _window.open(enable_history); }

    // Opens the history panel on a file the store has not read yet (written
    // by the test, as by another program): it is read on the writer thread
    // and its rows arrive with the next turn of the event loop.
    bool open_history_panel()
    {
        // The toggle starts the read; waiting for index_at_hand() to become non-null gives up
        // after 10 s and returns false.
        _window.browser()->side_bar()->_toggle_history_panel();
        if (!QTest::qWaitFor([this] { return _window.context().history().index_at_hand() != nullptr; }, 10000))
            return false;
        // The rows are delivered on the event loop's next turn, so the list is filled only after
        // this.
        QCoreApplication::processEvents();
        return true;
    }

private slots:
    void initTestCase()
    {
        // Listens once for all the tests; each route answers with a page whose title the tests can
        // match.
        QVERIFY(_window.server().listen());
        _window.server().route("/a", "<html><head><title>Page A</title></head><body>A</body></html>");
        _window.server().route("/b", "<html><head><title>Page B</title></head><body>B</body></html>");
        _window.server().route("*", "<html><head><title>Other</title></head><body>x</body></html>");
    }

    void init()
    {
        // Each test starts from a newly prepared window and data directory.
        QVERIFY(_window.prepare());
    }

    void cleanup()
    {
        // Closes the window so the next test's make_browser opens a new one.
        _window.close();
    }

    void panelsAreBuiltBesideTheTabs()
    {
        QVERIFY(make_browser(true));
        // Written after the browser is up, as another program would, and read only when the panel
        // first opens below.
        write_file(_window.locations().HISTORY_PATH, history_json({{url("/a"), "A"}}));
        auto *splitter = qobject_cast<QSplitter *>(_window.browser()->tabs()->parentWidget());
        QVERIFY(splitter);
        // Index 0 is the tabs, so the panels sit right of them, history before bookmarks.
        QCOMPARE(splitter->indexOf(_window.browser()->side_bar()->history_panel()), 1);
        QCOMPARE(splitter->indexOf(_window.browser()->side_bar()->bookmarks_panel()), 2);

        // Both panels are checked against one table, so they are built the same apart from title
        // and list.
        const struct
        {
            RecordPanel *panel;
            QListView *list;
            const char *title;
        } panels[] = {{_window.browser()->side_bar()->history_panel(), _window.browser()->side_bar()->history_panel()->list(), "  Search History"},
                      {_window.browser()->side_bar()->bookmarks_panel(), _window.browser()->side_bar()->bookmarks_panel()->list(), "  Bookmarks"}};
        for (const auto &expected : panels) {
            // Both panels start hidden until their toggle is used.
            QVERIFY(expected.panel->isHidden());
            QCOMPARE(expected.panel->list(), expected.list);
            // Equal minimum and maximum widths pin the panel at 320 px.
            QCOMPARE(expected.panel->minimumWidth(), 320);
            QCOMPARE(expected.panel->maximumWidth(), 320);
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
                     QStringLiteral("QListView { border: none; font-size: 13px; }"
                                    "QListView::item { padding: 8px 10px; border-bottom: 1px "
                                    "solid #e0e0e0; }QListView::item:hover { background: #f0f0f0; }"));
            QCOMPARE(expected.list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }

        QVERIFY(open_history_panel());
        QListView *list = _window.browser()->side_bar()->history_panel()->list();
        QCOMPARE(list->model()->rowCount(), 1);
        const QModelIndex item = list->model()->index(0, 0);
        // The size hint ignores the style option: every row is 300 by 60 whatever is passed.
        QCOMPARE(list->itemDelegate()->sizeHint(QStyleOptionViewItem(), item), QSize(300, 60));
        QCOMPARE(list->visualRect(item).height(), 60);
        QCOMPARE(item.data(RecordListModel::HtmlRole).toString(),
                 QStringLiteral("<b>A</b><br><span style='color:gray;font-size:11px;'>") + url("/a")
                     + QStringLiteral("</span>"));
        // The button keeps the row's right margin and its own size, and
        // shows the pointing hand.
        const QRect remove = row_delete_button(list, 0);
        QCOMPARE(remove.size(), QSize(28, 28));
        // The button's right edge is 6 px inside the row's right edge.
        QCOMPARE(list->visualRect(item).right() - remove.right(), 6);
        // Sends a move event straight to the viewport, so the cursor the delegate sets can be read
        // without moving the system pointer.
        const auto move_to = [list](const QPoint &at) {
            QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
        };
        move_to(remove.center());
        QCOMPARE(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
        move_to(list->visualRect(item).topLeft() + QPoint(20, 10));
        QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
        // The "✕" is painted in #999: its darkest pixel is that gray.
        const QImage shown = list->viewport()->grab(remove).toImage();
        // Starts at white (255); the darkest gray of the grabbed button must come from the glyph.
        int darkest = 255;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                darkest = std::min(darkest, qGray(shown.pixel(x, y)));
        // 0x99 is 153, so anything from 141 to 165 passes, leaving room for antialiasing; a black
        // glyph would give near 0 and fail. The failure message prints the value in hex.
        QVERIFY2(std::abs(darkest - 0x99) <= 12, qPrintable(QString::number(darkest, 16)));
    }

    // Six records: two visits to A, B, a bare string with no address, C without a title and with &
    // < > in its address, and M with & < > and quotes in its title.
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
        // Saved through the store, so the panel opens with these rows without waiting on a file
        // read.
        QVERIFY(_save_history(_window.context().history(), records));

        _window.browser()->side_bar()->_toggle_history_panel();
        QVERIFY(!_window.browser()->side_bar()->history_panel()->isHidden());
        const QList<ShownRow> rows = shown_rows(_window.browser()->side_bar()->history_panel()->list());
        // Six records give four rows: the note has no address and the older visit to A folds into
        // its newest.
        QCOMPARE(rows.size(), 4);
        const QStringList expected_addresses = {"https://a.example/", "https://m.example/",
                                                "https://c.example/?x=1&y=<2>", "https://b.example/"};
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
        click_row_delete_button(_window.browser()->side_bar()->history_panel()->list(), 0);
        // The URL bar must not show A's address: the button's click deletes without opening the
        // row.
        QVERIFY(_window.browser()->url_bar()->text() != QStringLiteral("https://a.example/"));
        const RecordList left = _window.context().history().records();
        // Six records less A's two visits leave four, in file order, with the note kept; urls_of
        // gives "" for it.
        QCOMPARE(left.size(), std::size_t(4));
        QCOMPARE(left[1], ordered_json("a note someone wrote"));
        QCOMPARE(urls_of(left),
                 (QStringList{"https://b.example/", "", "https://c.example/?x=1&y=<2>",
                              "https://m.example/"}));
        // The list updates on a later turn of the event loop, so QTRY polls for it; M, the newest
        // left, then heads it.
        QTRY_COMPARE(_window.browser()->side_bar()->history_panel()->list()->model()->rowCount(), 3);
        QCOMPARE(shown_rows(_window.browser()->side_bar()->history_panel()->list()).first().address,
                 QStringLiteral("https://m.example/"));
    }

    void bookmarksPanelKeepsFileOrderAndDuplicates()
    {
        // History is off for this window; bookmarks do not depend on it.
        QVERIFY(make_browser(false));
        QVERIFY(_save_bookmarks(_window.context().bookmarks(), {ordered_json::parse("{\"url\": \"https://z.example/\", \"title\": \"Z\"}"),
                                 ordered_json::parse("{\"title\": \"no address\"}"),
                                 ordered_json::parse("{\"url\": \"https://a.example/\", \"title\": \"A\"}"),
                                 ordered_json::parse("{\"url\": \"https://z.example/\", \"title\": \"Z2\"}")}));
        _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QStringList texts;
        for (const ShownRow &row : shown_rows(_window.browser()->side_bar()->bookmarks_panel()->list()))
            texts << row.text;
        // Unlike history, bookmarks keep file order, both Z records, and the record without an
        // address as "no address|".
        QCOMPARE(texts, (QStringList{"Z|https://z.example/", "no address|", "A|https://a.example/",
                                     "Z2|https://z.example/"}));

        // Both records of Z go with one row's delete button.
        click_row_delete_button(_window.browser()->side_bar()->bookmarks_panel()->list(), 3);
        // Read back from the store, so the saved bookmarks are what is checked, not only the list.
        QCOMPARE(urls_of(_load_bookmarks(_window.context().bookmarks())), (QStringList{"", "https://a.example/"}));
        QTRY_COMPARE(_window.browser()->side_bar()->bookmarks_panel()->list()->model()->rowCount(), 2);
    }

    void clickingARowOpensItsAddress()
    {
        QVERIFY(make_browser(true));
        // The first bookmark has no url; the second points at the loopback server's /b page.
        write_file(_window.locations().BOOKMARKS_PATH, "[{\"title\": \"nowhere\"}, {\"url\": \"" + url("/b").toUtf8()
                                       + "\", \"title\": \"B\"}]");
        _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QListView *list = _window.browser()->side_bar()->bookmarks_panel()->list();
        BrowserTab *tab = _window.browser()->current_view();

        // A row without an address does nothing.
        QTRY_COMPARE(_window.browser()->url_bar()->text(), QStringLiteral("about:home"));
        const QRect empty_row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty_row.topLeft() + QPoint(20, 10));
        // A fixed wait: nothing should happen, so there is no signal to wait for.
        QTest::qWait(300);
        QCOMPARE(_window.browser()->url_bar()->text(), QStringLiteral("about:home"));
        QCOMPARE(tab->url().toString(), QStringLiteral("about:home"));

        // The spy exists before the click, so a load finishing quickly is not missed.
        QSignalSpy finished(tab, &QWebEngineView::loadFinished);
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(20, 10));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
        QCOMPARE(tab->url().toString(), url("/b"));
        QCOMPARE(_window.browser()->url_bar()->text(), url("/b"));
        // Opening a row leaves the panel open.
        QVERIFY(!_window.browser()->side_bar()->bookmarks_panel()->isHidden());
    }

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
        // History is on in every case; for the bookmark cases the same two records are written to
        // the bookmarks file.
        QVERIFY(make_browser(true));
        const QString path = history ? _window.locations().HISTORY_PATH : _window.locations().BOOKMARKS_PATH;
        // The same text serves as a bookmarks file, and is compared byte for byte after a "No".
        const QByteArray before = history_json({{url("/a"), "A"}, {url("/b"), "B"}});
        write_file(path, before);
        RecordPanel *panel = history ? _window.browser()->side_bar()->history_panel() : _window.browser()->side_bar()->bookmarks_panel();
        if (history)
            QVERIFY(open_history_panel());
        else
            _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QCOMPARE(panel->list()->model()->rowCount(), 2);

        // Answers the message box once it shows and records what it showed; it is set up before
        // the click because the box opens inside the click.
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
        // "No" is the default button, so pressing Enter alone deletes nothing.
        QCOMPARE(seen.default_button, int(QMessageBox::No));
        // "No" leaves the file untouched byte for byte; "Yes" rewrites it as an empty array.
        QCOMPARE(read_file(path), yes ? QByteArray("[]") : before);
        QCOMPARE(panel->list()->model()->rowCount(), yes ? 0 : 2);
    }

    void openingOnePanelHidesTheOther()
    {
        QVERIFY(make_browser(true));
        RecordPanel *history = _window.browser()->side_bar()->history_panel();
        RecordPanel *bookmarks = _window.browser()->side_bar()->bookmarks_panel();
        _window.browser()->side_bar()->_toggle_history_panel();
        QVERIFY(!history->isHidden() && bookmarks->isHidden());
        _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QVERIFY(history->isHidden() && !bookmarks->isHidden());
        // Nothing was saved to bookmarks in this test, so its list opens empty.
        QCOMPARE(bookmarks->list()->model()->rowCount(), 0);

        // An open panel is a snapshot: a new bookmark shows after reopening.
        QVERIFY(_add_bookmark(_window.context().bookmarks(), url("/a"), QStringLiteral("A")));
        // The bookmark is saved but the open list still shows the rows it had.
        QCOMPARE(bookmarks->list()->model()->rowCount(), 0);
        _window.browser()->side_bar()->_toggle_bookmarks_panel();
        // A second toggle hides the open panel; only the next toggle reopens it and reads the rows
        // again.
        QVERIFY(history->isHidden() && bookmarks->isHidden());
        _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QCOMPARE(bookmarks->list()->model()->rowCount(), 1);
    }

    void searchBoxFiltersRows_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        // The file lists Café, LINUX, Other; history shows newest first (Other, LINUX, Café) while
        // bookmarks keep that file order.
        const QStringList all = {"Other", "LINUX News", "Caf\u00e9 Menu"};
        for (const bool history : {true, false}) {
            const char *panel = history ? "history: " : "bookmarks: ";
            const QStringList in_order = history ? all : QStringList{all[2], all[1], all[0]};
            // The panel prefix keeps row names unique across the two panels' cases.
            QTest::addRow("%sno accent finds the accent", panel) << history << "cafe" << QStringList{all[2]};
            QTest::addRow("%scapitals and accent", panel) << history << "CAF\u00c9" << QStringList{all[2]};
            // Two spaces between words, given in the reverse order of the title.
            QTest::addRow("%stwo words in any order", panel) << history << "news  linux" << QStringList{all[1]};
            QTest::addRow("%sword of the address", panel) << history << "other.EXAMPLE" << QStringList{all[0]};
            QTest::addRow("%sno match", panel) << history << "zzz" << QStringList{};
            // Spaces only count as no filter: every row shows, in the panel's own order.
            QTest::addRow("%sblank", panel) << history << "   " << in_order;
        }
    }
    void searchBoxFiltersRows()
    {
        QFETCH(bool, history);
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        QVERIFY(make_browser(true));
        const QByteArray records = history_json({{url("/menu"), "Caf\u00e9 Menu"},
                                                 {"https://news.example/linux", "LINUX News"},
                                                 {"https://other.example/", "Other"}});
        write_file(history ? _window.locations().HISTORY_PATH : _window.locations().BOOKMARKS_PATH, records);
        RecordPanel *panel = history ? _window.browser()->side_bar()->history_panel() : _window.browser()->side_bar()->bookmarks_panel();
        if (history)
            QVERIFY(open_history_panel());
        else
            _window.browser()->side_bar()->_toggle_bookmarks_panel();
        QCOMPARE(panel->search_box()->placeholderText(),
                 history ? QStringLiteral("Search history\u2026") : QStringLiteral("Search bookmarks\u2026"));
        // The text before the first "|" is the row's title.
        const auto shown_titles = [panel] {
            QStringList shown;
            for (const ShownRow &row : shown_rows(panel->list()))
                shown << row.text.section(QLatin1Char('|'), 0, 0);
            return shown;
        };

        panel->search_box()->setFocus();
        QTest::keyClicks(panel->search_box(), typed);
        // QTRY_COMPARE polls, so a filter applied on a later turn of the event loop still passes.
        QTRY_COMPARE(shown_titles(), titles);

        // Escape empties the box and every row is back.
        QTest::keyClick(panel->search_box(), Qt::Key_Escape);
        QCOMPARE(panel->search_box()->text(), QString());
        // Only the count is checked here; order with no filter is covered by the blank case.
        QCOMPARE(shown_titles().size(), 3);
    }

    // Deleting a row while the panel is filtered takes the row away from
    // the filtered list and the file, and leaves the filter in place.
    void deletingAFilteredRow()
    {
        QVERIFY(make_browser(true));
        write_file(_window.locations().HISTORY_PATH,
                   history_json({{"https://a.example/1", "Alpha one"}, {"https://b.example/", "Beta"},
                                 {"https://a.example/2", "Alpha two"}}));
        RecordPanel *panel = _window.browser()->side_bar()->history_panel();
        QVERIFY(open_history_panel());
        QTest::keyClicks(panel->search_box(), "alpha");
        QTRY_COMPARE(panel->list()->model()->rowCount(), 2);
        // Deletes Alpha two (a.example/2) from the filtered list and from the file.
        click_row_delete_button(panel->list(), 0);
        QCOMPARE(shown_rows(panel->list()).size(), 1);
        QCOMPARE(shown_rows(panel->list()).first().address, QStringLiteral("https://a.example/1"));
        QCOMPARE(urls_of(_window.context().history().records()), (QStringList{"https://a.example/1", "https://b.example/"}));
        QTest::keyClick(panel->search_box(), Qt::Key_Escape);
        // With the filter cleared, Alpha one and Beta remain.
        QCOMPARE(panel->list()->model()->rowCount(), 2);
    }

    // Another program changed the file while the window runs: the panel
    // opens at once, showing the rows it had, while the file is read on the
    // writer thread (held busy here, as by a long history), and shows the
    // changed file's rows once they are read.
    void outsideChangeIsReadWhileThePanelShows()
    {
        QVERIFY(make_browser(true));
        // The old row is saved through the store, so opening the panel shows it at once.
        QVERIFY(_save_history(_window.context().history(), RecordList{ordered_json::parse("{\"url\": \"https://old.example/\", \"title\": \"Old\"}")}));
        RecordPanel *panel = _window.browser()->side_bar()->history_panel();
        QVERIFY(open_history_panel());
        QCOMPARE(shown_rows(panel->list()).size(), 1);
        // Closes the panel before the outside change.
        _window.browser()->side_bar()->_toggle_history_panel();

        // Written atomically, as another program replacing the file would, without the store
        // knowing.
        QVERIFY(write_file_atomically(_window.locations().HISTORY_PATH,
                                      history_json({{"https://new.example/1", "One"},
                                                    {"https://new.example/2", "Two"}})));
        // Taken after the write, so the store's read of the changed file queues behind the blocked
        // job.
        WriterHold hold(_window.context());
        _window.browser()->side_bar()->_toggle_history_panel();
        QVERIFY(!panel->isHidden());
        QCOMPARE(shown_rows(panel->list()).first().address, QStringLiteral("https://old.example/"));
        // 100 ms would let an unblocked read arrive; still one row shows the read is held, not
        // skipped.
        QTest::qWait(100);
        QCOMPARE(shown_rows(panel->list()).size(), 1);

        hold.release();
        QTRY_COMPARE(shown_rows(panel->list()).size(), 2);
        // Newest first: Two, the last record written, heads the list.
        QCOMPARE(shown_rows(panel->list()).first().text, QStringLiteral("Two|https://new.example/2"));
        QCOMPARE(shown_rows(panel->list()).last().text, QStringLiteral("One|https://new.example/1"));
    }

    void damagedFileIsReportedInTheStatusBar()
    {
        QVERIFY(make_browser(true));
        // Cut off in the middle, so the file does not parse.
        write_file(_window.locations().HISTORY_PATH, "[{\"url\": ");
        // Every message: the start page's load progress may replace it.
        QSignalSpy messages(_window.browser()->statusBar(), &QStatusBar::messageChanged);
        // Its result is not checked; the empty list and the status message are.
        open_history_panel();
        QCOMPARE(_window.browser()->side_bar()->history_panel()->list()->model()->rowCount(), 0);
        // The damaged file is set aside under the same name with ".bad"; the message shows that
        // path with native separators.
        const QString aside = QDir::toNativeSeparators(_window.locations().HISTORY_PATH + ".bad");
        QTRY_VERIFY(std::any_of(messages.begin(), messages.end(), [&aside](const QList<QVariant> &message) {
            return message.value(0).toString().contains(aside);
        }));
        // The set-aside file keeps the damaged bytes exactly.
        QCOMPARE(read_file(_window.locations().HISTORY_PATH + ".bad"), QByteArray("[{\"url\": "));
    }
};

// QTEST_MAIN creates the application the window and its web view need.
QTEST_MAIN(TestRecordSideBar)
#include "tst_recordsidebar.moc"
