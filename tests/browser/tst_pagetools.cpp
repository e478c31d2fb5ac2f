// Find in page, zoom, print to PDF, developer tools and full screen: the
// plain rules, then the window's tools in the real web engine.
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/findbar.h"
#include "browser/pdfexport.h"
#include "browser/printcommand.h"
#include "browser/tabcommands.h"
#include "browser/tabwidget.h"
#include "browser/zoom.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;

namespace {

// Three paragraphs hold "apple" (m1, m2, and m3 with a capital A), so a search that ignores case
// finds 3; "banana" finds 1. The ids let selection() say which match ended up selected.
const char *FIND_PAGE = "<!DOCTYPE html><body><p id='m1'>apple one</p><p>banana</p>"
                        "<p id='m2'>apple two</p><p id='m3'>Apple three</p></body>";

// What the find results a page reported were, as (active match, matches).
class FindLog final : public QObject
{
public:
    // The log is the context object of the connection, so the connection goes away when a test's
    // log leaves scope, even if the page lives on.
    explicit FindLog(QWebEnginePage *page)
    {
        connect(page, &QWebEnginePage::findTextFinished, this,
                [this](const QWebEngineFindTextResult &r) {
                    // One entry per finished search, in the order the engine reports them. A
                    // stopped search is reported as (0, 0), which the tests read as "cleared".
                    results.append({r.activeMatch(), r.numberOfMatches()});
                });
    }
    // (-1, -1) means nothing was reported yet, so it cannot be mistaken for the (0, 0) of a
    // cleared search. QTRY_COMPARE polls this until the expected pair arrives.
    QPair<int, int> last() const { return results.isEmpty() ? QPair<int, int>(-1, -1) : results.last(); }
    // Kept in full so tests can count searches. For example, typing "apple" key by key gives 5
    // entries, one per prefix from "a" to "apple".
    QList<QPair<int, int>> results;
};

// The text of the page's selection, or "none". While a search is on, the
// engine keeps the selection empty; when the search is stopped, the active
// match becomes the selection.
QString selection(QWebEnginePage *page)
{
    // If the selection is collapsed or has no range, this gives 'none'. Otherwise it gives the id
    // of the element holding the selection's start, or the selected text when that element has no
    // id. The active "apple" in the second paragraph gives "m2".
    return webtest::run_js(page, QStringLiteral(
        "(() => { const s = window.getSelection();"
        " return s.rangeCount && !s.isCollapsed ? s.anchorNode.parentNode.id || s.toString() : 'none'; })()"))
        .toString();
}

// Looks among all the find bar's descendant push buttons for one whose text equals the glyph
// exactly. It returns nullptr when none matches.
QPushButton *find_button(Browser &window, const char *glyph)
{
    // findChildren searches recursively, and the first button with that text wins.
    for (QPushButton *button : window.find_bar()->findChildren<QPushButton *>())
        if (button->text() == QString::fromUtf8(glyph))
            return button;
    return nullptr;
}

// An empty array when the file is missing or cannot be opened, so startsWith and contains are
// simply false. The QTRY checks can then poll it until the PDF appears.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document of n pages; its PDF says "/Count n".
QString pages_html(int n)
{
    // With n = 3 this gives paragraphs "page 1" to "page 3", each forcing a page break after it.
    // The print tests look for "/Count 3" in the resulting PDF.
    QString html = QStringLiteral("<!DOCTYPE html><body>");
    for (int i = 0; i < n; ++i)
        html += QStringLiteral("<p style='page-break-after: always'>page %1</p>").arg(i + 1);
    return html + QStringLiteral("</body>");
}

} // namespace

// Each test builds its own window. All windows share the one data directory and the one profile
// made in initTestCase.
class TestPageTools : public QObject
{
    Q_OBJECT
private:
    // Created once for the whole run. Its context is passed to every Browser the tests build.
    std::unique_ptr<TempDataDir> _data;
    // Parented to the test object, so it outlives every window the tests create and destroy.
    QWebEngineProfile *_profile = nullptr;

    // Builds, shows and activates a window. It returns nullptr if the window never becomes active,
    // so QVERIFY(window) fails at once instead of key clicks going to an inactive window.
    std::unique_ptr<Browser> _window()
    {
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("Google Search"),
                                                QStringLiteral("quorvel"), false, false,
                                                QString(), _profile, false);
        window->show();
        window->activateWindow();
        // Keyboard shortcuts such as Ctrl+F, F11 and F12 are sent to the window. They need it to
        // be the active window.
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        return window;
    }
    // A window whose start page has finished loading: its end clears the
    // status bar, which the print tests read.
    std::unique_ptr<Browser> _settled_window()
    {
        // A window that never became active is passed on as nullptr, without waiting for its page.
        auto window = _window();
        if (!window)
            return nullptr;
        BrowserTab *first = window->current_view();
        // The first tab must have stopped loading and show an "about" address, within 15 seconds.
        // Otherwise the caller gets nullptr.
        if (!webtest::wait_until([first] { return !first->page()->isLoading()
                                                   && first->url().scheme() == QLatin1String("about"); },
                                 15000))
            return nullptr;
        return window;
    }
    // A new tab, made current, showing html.
    static BrowserTab *add_page(Browser &window, const QString &html,
                                const QUrl &base = QUrl(QStringLiteral("https://example.test/")))
    {
        // The new tab is opened on an empty address with the home page skipped, then given the
        // HTML. If set_html fails, the caller gets nullptr instead of a tab with the wrong
        // content.
        BrowserTab *tab = window.add_tab(QUrl(), true);
        return webtest::set_html(tab->page(), html, base) ? tab : nullptr;
    }

private slots:
    // Runs once, before any test slot, so _window() can rely on _data and _profile.
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
    }

    // Each row gives a factor and its label: the factor times 100, rounded half to even. For
    // example, 0.625 → 62.5 → "62%", 0.375 → 37.5 → "38%", 1.00499 → 100.499 → "100%", 1.00501 →
    // "101%". Rounding errors such as 1.2000000000000002 still give "120%".
    void zoomLabel_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("label");
        QTest::newRow("default") << 1.0 << "100%";
        QTest::newRow("half goes to even, down") << 0.625 << "62%";
        QTest::newRow("half goes to even, up") << 0.375 << "38%";
        QTest::newRow("half, below the zoom range") << 0.125 << "12%";
        QTest::newRow("error above") << 1.2000000000000002 << "120%";
        QTest::newRow("error below") << 0.30000000000000004 << "30%";
        QTest::newRow("just under a whole number") << 0.9999999 << "100%";
        QTest::newRow("just under a half") << 1.00499 << "100%";
        QTest::newRow("just over a half") << 1.00501 << "101%";
        QTest::newRow("minimum") << 0.25 << "25%";
        QTest::newRow("maximum") << 5.0 << "500%";
    }
    void zoomLabel()
    {
        QFETCH(double, factor);
        QFETCH(QString, label);
        QCOMPARE(zoom_label_text(factor), label);
    }

    // From 1.0, each step out lowers the label by ten points down to 30%. The next step stops at
    // 25% instead of reaching 20%, and the one after stays there, so nine steps give eight
    // distinct labels.
    void zoomStepsStopAtTheLimits()
    {
        double f = 1.0;
        QStringList labels;
        for (int i = 0; i < 9; ++i) {
            f = zoomed_out(f);
            labels << zoom_label_text(f);
        }
        QCOMPARE(labels.join(QLatin1Char(' ')),
                 QStringLiteral("90% 80% 70% 60% 50% 40% 30% 25% 25%"));
        // An exact comparison: the lower limit must land exactly on ZOOM_MIN, with no
        // floating-point remainder.
        QCOMPARE(f, ZOOM_MIN);

        f = 1.0;
        // More steps in than it takes to reach the top. Each step is checked never to pass
        // ZOOM_MAX, and the last value must equal it exactly.
        for (int i = 0; i < 60; ++i) {
            f = zoomed_in(f);
            QVERIFY(f <= ZOOM_MAX);
        }
        QCOMPARE(f, ZOOM_MAX);
        QCOMPARE(zoom_label_text(zoomed_in(1.0)), QStringLiteral("110%"));
        QCOMPARE(zoom_label_text(zoomed_in(zoomed_in(1.0))), QStringLiteral("120%"));
    }

    // The failing rows cover an empty result, no path, a folder that does not exist, a path
    // through an existing file ("old.pdf/out.pdf") and a path that is an existing folder.
    void savePdf_data()
    {
        QTest::addColumn<QString>("relative_path");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("saved");
        const QByteArray pdf("%PDF-1.4 new document");
        QTest::newRow("new file") << "out.pdf" << pdf << true;
        QTest::newRow("replaces a file") << "old.pdf" << pdf << true;
        QTest::newRow("no suffix added") << "plain" << pdf << true;
        QTest::newRow("empty result") << "old.pdf" << QByteArray() << false;
        QTest::newRow("no path") << "" << pdf << false;
        QTest::newRow("missing folder") << "missing/out.pdf" << pdf << false;
        QTest::newRow("folder is a file") << "old.pdf/out.pdf" << pdf << false;
        QTest::newRow("path is a folder") << "folder" << pdf << false;
    }
    void savePdf()
    {
        QFETCH(QString, relative_path);
        QFETCH(QByteArray, data);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // An existing PDF with different bytes lets the "replaces a file" row show overwriting,
        // and the failing rows show it left untouched.
        const QByteArray old_bytes("%PDF old document");
        {
            QFile old(dir.filePath(QStringLiteral("old.pdf")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(old_bytes);
        }
        // The "path is a folder" row needs an existing directory, and the failure check later
        // verifies it is still empty.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // This listing of old.pdf and folder is what a failed save must leave behind exactly: no
        // partial or temporary files.
        const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        // An empty relative path becomes a null QString, so the "no path" row tests save_pdf with
        // no path at all, not with the directory itself.
        const QString path = relative_path.isEmpty() ? QString() : dir.filePath(relative_path);
        QCOMPARE(save_pdf(path, data), saved);

        if (saved) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), data);
        } else {
            // Nothing written, nothing left behind, the old file untouched.
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
            QFile old(dir.filePath(QStringLiteral("old.pdf")));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), old_bytes);
            QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
        }
    }

    // ---- Find in page ------------------------------------------------------

    void findFollowsTypingEnterAndButtons()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *tab = add_page(*window, QString::fromLatin1(FIND_PAGE));
        QVERIFY(tab);
        FindLog log(tab->page());
        QVERIFY(window->find_bar()->isHidden());

        // The shortcut is sent to the window, not to the page. Focus moves to the input later,
        // hence the polled check below.
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window->find_bar()->isVisible());
        QTRY_VERIFY(window->find_bar()->input()->hasFocus());

        // Each keystroke searches again; case is ignored.
        QTest::keyClicks(window->find_bar()->input(), QStringLiteral("apple"));
        QTRY_COMPARE(log.last(), qMakePair(1, 3));
        // Read only after the polled check has seen the final (1, 3), so all five keystroke
        // searches have reported by then.
        QCOMPARE(log.results.size(), 5);

        QTest::keyClick(window->find_bar()->input(), Qt::Key_Return);
        // Enter moves from match 1 to match 2 of 3.
        QTRY_COMPARE(log.last(), qMakePair(2, 3));
        // Shift+Enter has no binding of its own: it also moves on.
        QTest::keyClick(window->find_bar()->input(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(log.last(), qMakePair(3, 3));
        // The down button moves forward and wraps from the last match (3) back to the first (1).
        // The up button then wraps from 1 to 3 and steps back to 2.
        QTest::mouseClick(find_button(*window, "\u25BC"), Qt::LeftButton);
        QTRY_COMPARE(log.last(), qMakePair(1, 3));
        QTest::mouseClick(find_button(*window, "\u25B2"), Qt::LeftButton);
        QTRY_COMPARE(log.last(), qMakePair(3, 3));
        QTest::mouseClick(find_button(*window, "\u25B2"), Qt::LeftButton);
        QTRY_COMPARE(log.last(), qMakePair(2, 3));
        QCOMPARE(selection(tab->page()), QStringLiteral("none"));

        // Closing stops the search where it stood: the active match, the
        // second "apple", is left as the page's selection.
        QTest::keyClick(window->find_bar()->input(), Qt::Key_Escape);
        // Hiding happens as soon as Escape is handled. The stopped search's (0, 0) report comes
        // later and is polled for.
        QVERIFY(window->find_bar()->isHidden());
        QTRY_COMPARE(log.last(), qMakePair(0, 0));
        QTRY_COMPARE(selection(tab->page()), QStringLiteral("m2"));
        QCOMPARE(window->find_bar()->input()->text(), QStringLiteral("apple"));
    }

    // Emptying the field stops the search, shown by the (0, 0) report, but leaves the bar open.
    void deletingTheTextClearsTheSearch()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *tab = add_page(*window, QString::fromLatin1(FIND_PAGE));
        QVERIFY(tab);
        FindLog log(tab->page());
        // Opened through the slot directly, so this test does not depend on the Ctrl+F shortcut.
        window->find_bar()->_open_find();
        QTest::keyClicks(window->find_bar()->input(), QStringLiteral("banana"));
        QTRY_COMPARE(log.last(), qMakePair(1, 1));
        window->find_bar()->input()->selectAll();
        QTest::keyClick(window->find_bar()->input(), Qt::Key_Backspace);
        QTRY_COMPARE(log.last(), qMakePair(0, 0));
        QVERIFY(window->find_bar()->isVisible());
    }

    void reopeningFindSelectsTheOldText()
    {
        auto window = _window();
        QVERIFY(window);
        window->find_bar()->_open_find();
        QTest::keyClicks(window->find_bar()->input(), QStringLiteral("apple"));
        // Focus is moved away first, so the shortcut has to bring it back to the input and select
        // the text there.
        window->url_bar()->setFocus();
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(window->find_bar()->input()->hasFocus());
        QCOMPARE(window->find_bar()->input()->selectedText(), QStringLiteral("apple"));

        // Closed and opened again: the text is still there, selected.
        window->find_bar()->_close_find();
        QCOMPARE(window->find_bar()->input()->text(), QStringLiteral("apple"));
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window->find_bar()->isVisible());
        QCOMPARE(window->find_bar()->input()->selectedText(), QStringLiteral("apple"));
    }

    void findBarStaysAcrossTabsAndEscapeWhileHidden()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *first = add_page(*window, QString::fromLatin1(FIND_PAGE));
        QVERIFY(first);
        FindLog first_log(first->page());
        window->find_bar()->_open_find();
        QTest::keyClicks(window->find_bar()->input(), QStringLiteral("apple"));
        QTRY_COMPARE(first_log.last(), qMakePair(1, 3));

        // Adding the tab makes it current while the bar is still open with "apple" in the field.
        BrowserTab *second = add_page(*window, QString::fromLatin1(FIND_PAGE));
        QVERIFY(second);
        FindLog second_log(second->page());
        QVERIFY(window->find_bar()->isVisible());
        // The next search acts on the new current tab only.
        QTest::keyClick(window->find_bar()->input(), Qt::Key_Return);
        QTRY_COMPARE(second_log.last(), qMakePair(1, 3));
        QCOMPARE(first_log.results.size(), 5);

        // Closing clears the current tab; the other keeps its search.
        QTest::keyClick(window->find_bar()->input(), Qt::Key_Escape);
        QVERIFY(window->find_bar()->isHidden());
        QTRY_COMPARE(second_log.last(), qMakePair(0, 0));
        QCOMPARE(first_log.last(), qMakePair(1, 3));
        // The first tab's search is still running, so its selection stays empty.
        QCOMPARE(selection(first->page()), QStringLiteral("none"));

        // Back on the first tab, with the bar hidden and in full screen,
        // Escape still clears that tab's search, and nothing else changes.
        window->tabs()->set_current(first);
        window->showFullScreen();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_COMPARE(first_log.last(), qMakePair(0, 0));
        // The first tab's active match was the first "apple", so stopping its search selects m1.
        // Neither the find text nor full screen changes.
        QTRY_COMPARE(selection(first->page()), QStringLiteral("m1"));
        QVERIFY(window->find_bar()->isHidden());
        QVERIFY(window->isFullScreen());
        QCOMPARE(window->find_bar()->input()->text(), QStringLiteral("apple"));
    }

    // ---- Zoom ---------------------------------------------------------------

    void zoomStepsInTheView()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *tab = window->current_view();
        // A fresh window's tab starts at 100%.
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("100%"));

        QStringList labels;
        for (int i = 0; i < 9; ++i) {
            // Each Ctrl+Minus goes through the window's shortcut. The label sequence must match
            // the one zoomed_out gives in zoomStepsStopAtTheLimits.
            QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
            labels << window->tab_commands()->zoom_label()->text();
        }
        QCOMPARE(labels.join(QLatin1Char(' ')),
                 QStringLiteral("90% 80% 70% 60% 50% 40% 30% 25% 25%"));
        // The view's factor is compared within a tolerance of 1e-9, because it comes back from the
        // engine and not from the zoom functions.
        QVERIFY(qAbs(tab->zoomFactor() - 0.25) < 1e-9);

        // The label is also the reset button.
        window->tab_commands()->zoom_label()->trigger();
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("100%"));
        QCOMPARE(tab->zoomFactor(), 1.0);

        // Ctrl+= and Ctrl++ both zoom in: 100% → 110% → 120%.
        QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("110%"));
        QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("120%"));
        // Forty-five more steps through the slot go past the top. The factor must never exceed
        // ZOOM_MAX, and the label ends at "500%".
        for (int i = 0; i < 45; ++i) {
            window->tab_commands()->_zoom_in();
            QVERIFY(tab->zoomFactor() <= ZOOM_MAX);
        }
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("500%"));

        // Ctrl+0 resets to 100%, as the label's own trigger did above.
        QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("100%"));
    }

    void eachTabKeepsItsZoom()
    {
        auto window = _window();
        QVERIFY(window);
        // Same site in both tabs: the zoom must still be the tab's own.
        BrowserTab *first = add_page(*window, QStringLiteral("<p>one</p>"));
        QVERIFY(first);
        window->tab_commands()->_zoom_in();
        window->tab_commands()->_zoom_in();
        // Two steps in from 100% give 120% on the first tab.
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("120%"));

        BrowserTab *second = add_page(*window, QStringLiteral("<p>two</p>"));
        QVERIFY(second);
        // Switching to the new tab shows its own 100%, not the first tab's 120%.
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("100%"));
        window->tab_commands()->_zoom_out();
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("90%"));

        window->tabs()->set_current(first);
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("120%"));
        // The second tab is in the background here, so its zoom is read from its own factor.
        QCOMPARE(zoom_label_text(second->zoomFactor()), QStringLiteral("90%"));
        window->tabs()->set_current(second);
        QCOMPARE(window->tab_commands()->zoom_label()->text(), QStringLiteral("90%"));
    }

    // ---- Print to PDF --------------------------------------------------------

    void printsARealPage()
    {
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(3)));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page"));
        QStringList asked;
        // Records, in order: whether the dialog's parent is the window ("1" if so), the caption,
        // the start folder and the filter. It answers with a path that has no ".pdf" suffix.
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *parent, const QString &caption,
                                         const QString &folder, const QString &filter) {
            asked << QString::number(parent == window.get()) << caption << folder << filter;
            return path;
        });

        // The dialog runs before the key click returns, which is why asked is checked right away
        // without waiting.
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(asked, QStringList({QStringLiteral("1"), QStringLiteral("Save as PDF"), QString(),
                                     QStringLiteral("PDF Files (*.pdf)")}));
        // The chosen path is kept as the printing command's latest save path.
        QCOMPARE(window->tab_commands()->printing()->save_path(), path);
        // Set as soon as the request is made. The settled window matters here: a later end of the
        // start page's load would otherwise clear this message.
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Generating PDF..."));
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(),
                                  QStringLiteral("PDF saved successfully."), 20000);
        // The path as chosen: no suffix added.
        const QByteArray pdf = read_all(path);
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(pdf.contains("/Count 3"));
        // Only the chosen file is in the folder: no added suffix and no other file beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("page")}));
    }

    void cancelledDialogWritesNothing()
    {
        auto window = _settled_window();
        QVERIFY(window);
        window->statusBar()->showMessage(QStringLiteral("before"));
        int asked = 0;
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) {
            ++asked;
            // An empty answer stands for a cancelled dialog.
            return QString();
        });
        window->tab_commands()->_print_page();
        QCOMPARE(asked, 1);
        // After a cancel the save path stays null, and the status bar keeps "before", both at once
        // and 300 ms later: no "Generating PDF..." and no failure message.
        QVERIFY(window->tab_commands()->printing()->save_path().isNull());
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("before"));
        QTest::qWait(300);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("before"));
    }

    void unwritablePathReportsFailure()
    {
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(1)));
        QTemporaryDir dir;
        // A folder where the file should be: no user can write there.
        const QString path = dir.filePath(QStringLiteral("taken.pdf"));
        // A directory takes the exact file name, so writing the PDF there must fail.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.pdf")));
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return path; });
        window->tab_commands()->_print_page();
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(),
                                  QStringLiteral("Failed to generate PDF."), 20000);
        // After the failure the directory is still a directory, and it is still the only entry in
        // the folder.
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList({QStringLiteral("taken.pdf")}));
    }

    void overlappingRequestsLandInTheirOwnFiles()
    {
        auto window = _settled_window();
        QVERIFY(window);
        BrowserTab *one = add_page(*window, pages_html(1));
        QVERIFY(one);
        BrowserTab *three = add_page(*window, pages_html(3));
        QVERIFY(three);
        QTemporaryDir dir;
        QStringList answers = {dir.filePath(QStringLiteral("one.pdf")),
                               dir.filePath(QStringLiteral("one-again.pdf")),
                               dir.filePath(QStringLiteral("three.pdf"))};
        // Answers are handed out in the order the dialog is asked: one.pdf and one-again.pdf for
        // the two requests on the one-page tab, three.pdf for the three-page tab.
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return answers.takeFirst(); });

        // Two requests on one tab, then one on another, before any result.
        window->tabs()->set_current(one);
        window->tab_commands()->_print_page();
        window->tab_commands()->_print_page();
        window->tabs()->set_current(three);
        window->tab_commands()->_print_page();
        // The latest save path is the last request's, even while the earlier two are still
        // printing.
        QCOMPARE(window->tab_commands()->printing()->save_path(), dir.filePath(QStringLiteral("three.pdf")));

        for (const char *name : {"one.pdf", "one-again.pdf", "three.pdf"})
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QLatin1String(name))), 20000);
        // Each file has its own tab's page count, so no result landed in another request's file.
        QVERIFY(read_all(dir.filePath(QStringLiteral("one.pdf"))).contains("/Count 1"));
        QVERIFY(read_all(dir.filePath(QStringLiteral("one-again.pdf"))).contains("/Count 1"));
        QVERIFY(read_all(dir.filePath(QStringLiteral("three.pdf"))).contains("/Count 3"));
        // Once both of its prints are done, the first tab has nothing pending.
        QTRY_VERIFY(!one->has_pending_prints());
    }

    void closingATabWhilePrintingStillSaves()
    {
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(2)));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("closed.pdf"));
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return path; });
        window->tab_commands()->_print_page();
        // The print was requested on the added two-page tab, which is current, so this closes the
        // very tab that is printing.
        window->_close_current_tab();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
        QVERIFY(read_all(path).contains("/Count 2"));
        // The settled window had the start tab plus the added one, so one tab is left.
        QCOMPARE(window->tabs()->count(), 1);
    }

    void closingTheWindowWhilePrintingKeepsThePdf()
    {
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(2)));
        window->show();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("window-closed.pdf"));
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return path; });
        window->tab_commands()->_print_page();
        // The window closes as usual; what start-up does after the event
        // loop has ended lets the PDF land before the pages go.
        QVERIFY(window->close());
        QVERIFY(window->tab_commands()->printing()->pending());
        // finish is given 60000 here. Afterwards nothing may be pending, and the file must already
        // hold both pages.
        window->tab_commands()->printing()->finish(60000);
        QVERIFY(!window->tab_commands()->printing()->pending());
        QVERIFY(read_all(path).contains("/Count 2"));
        // The window is destroyed only after the PDF is checked.
        window.reset();
    }

    // A print whose tab is closed still lands and is reported by the window;
    // one whose whole window is gone still lands, and touches nothing else.
    void printOutlivingItsTab_data()
    {
        QTest::addColumn<bool>("whole_window");
        QTest::newRow("tab closed") << false;
        QTest::newRow("window destroyed") << true;
    }
    void printOutlivingItsTab()
    {
        QFETCH(bool, whole_window);
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(2)));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("outlived.pdf"));
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return path; });
        QStringList shown;
        // Every status message is recorded, so the test can check both the first message and,
        // later, the success message even if other messages come after it.
        connect(window->statusBar(), &QStatusBar::messageChanged, this,
                [&shown](const QString &message) { shown << message; });
        window->tab_commands()->_print_page();
        // Requesting the print shows exactly one message before anything else happens.
        QCOMPARE(shown, QStringList{QStringLiteral("Generating PDF...")});

        // Guarded pointers turn null when the tab or its page is destroyed. The test can then
        // watch both go without touching freed objects.
        const QPointer<BrowserTab> printing = window->current_view();
        const QPointer<QWebEnginePage> page = printing->page();
        if (whole_window) {
            // Destroys the window together with its tabs while the print is still running.
            window.reset();
        } else {
            window->_close_current_tab();
            // Still printing on the page the tab left behind.
            QVERIFY(window->tab_commands()->printing()->pending());
        }
        // The tab object goes first. Its page is expected to live on until the PDF is written.
        QTRY_VERIFY(printing.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(read_all(path).contains("/Count 2"), 20000);
        // The page the tab left behind goes once its print is done.
        QTRY_VERIFY(page.isNull());
        // Only a window that still exists can report the result. With the tab closed, it must also
        // have nothing pending and just the start tab left.
        if (!whole_window) {
            QTRY_VERIFY(shown.contains(QStringLiteral("PDF saved successfully.")));
            QVERIFY(!window->tab_commands()->printing()->pending());
            QCOMPARE(window->tabs()->count(), 1);
        }
    }

    // Requests queued behind the one the engine is working on are not lost
    // with their tab: each ends in its file.
    void closingATabWithQueuedPrintsSavesEach()
    {
        auto window = _settled_window();
        QVERIFY(window);
        QVERIFY(add_page(*window, pages_html(2)));
        QTemporaryDir dir;
        QStringList answers = {dir.filePath(QStringLiteral("first.pdf")),
                               dir.filePath(QStringLiteral("second.pdf"))};
        window->tab_commands()->printing()->set_save_file_dialog([&](QWidget *, const QString &, const QString &,
                                         const QString &) { return answers.takeFirst(); });
        // Two requests on the same tab, so the second waits behind the first. Both dialogs are
        // answered at once, in order: first.pdf, then second.pdf.
        window->tab_commands()->_print_page();
        window->tab_commands()->_print_page();
        window->_close_current_tab();
        // Waits with 60000 for both queued prints, even though their tab is already closed.
        window->tab_commands()->printing()->finish(60000);
        QVERIFY(!window->tab_commands()->printing()->pending());
        QVERIFY(read_all(dir.filePath(QStringLiteral("first.pdf"))).contains("/Count 2"));
        QVERIFY(read_all(dir.filePath(QStringLiteral("second.pdf"))).contains("/Count 2"));
        // The window reports the last saved print, even though its tab is gone.
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("PDF saved successfully."));
    }

    // ---- Developer tools -------------------------------------------------------

    void devtoolsToggle()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *tab = window->current_view();

        // F12 opens developer tools for the current tab: a top-level window with no parent, 900 by
        // 600.
        QTest::keyClick(window.get(), Qt::Key_F12);
        QPointer<QWebEngineView> devtools = tab->devtools();
        QVERIFY(devtools);
        QVERIFY(devtools->isWindow());
        QVERIFY(!devtools->parent());
        QVERIFY(devtools->isVisible());
        QCOMPARE(devtools->windowTitle(), QString::fromUtf8("DevTools \u2014 Quorvel"));
        QCOMPARE(devtools->size(), QSize(900, 600));
        // The inspected page is linked to the tools window's page.
        QCOMPARE(tab->page()->devToolsPage(), devtools->page());
        // The tools page uses the default profile, not the profile _profile that the windows were
        // built with.
        QCOMPARE(devtools->page()->profile(), QWebEngineProfile::defaultProfile());

        // Second press: closed and released, the inspection ends.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The second press destroys the tools window before the key click returns, so the guarded
        // pointer is already null, with no polling.
        QTest::keyClick(window.get(), Qt::Key_F12);
        QVERIFY(devtools.isNull());
        QVERIFY(!tab->devtools());
        QVERIFY(!tab->page()->devToolsPage());

        // Closed by the user: only hidden, so the next toggle just releases it
        // and the one after opens a new window.
        window->tab_commands()->_toggle_devtools();
        devtools = tab->devtools();
        QVERIFY(devtools);
        devtools->close();
        // Closing the tools window by hand leaves the tab holding it.
        QVERIFY(tab->devtools());
        window->tab_commands()->_toggle_devtools();
        QVERIFY(devtools.isNull());
        QVERIFY(!tab->devtools());
        window->tab_commands()->_toggle_devtools();
        QVERIFY(tab->devtools() && tab->devtools()->isVisible());
    }

    void devtoolsBelongToTheirTab()
    {
        auto window = _window();
        QVERIFY(window);
        BrowserTab *first = window->current_view();
        // The first toggle acts on the start tab, which is current until add_page makes the second
        // tab current.
        window->tab_commands()->_toggle_devtools();
        BrowserTab *second = add_page(*window, QStringLiteral("<p>two</p>"));
        QVERIFY(second);
        window->tab_commands()->_toggle_devtools();
        QPointer<QWebEngineView> first_tools = first->devtools();
        QPointer<QWebEngineView> second_tools = second->devtools();
        // Two distinct tools windows, both visible, one per tab.
        QVERIFY(first_tools && second_tools && first_tools != second_tools);
        QVERIFY(first_tools->isVisible() && second_tools->isVisible());

        // The toggle acts on the current tab's window only.
        window->tab_commands()->_toggle_devtools();
        QVERIFY(second_tools.isNull());
        QVERIFY(first_tools && first_tools->isVisible());

        // Closing the tab destroys its window.
        window->tabs()->set_current(first);
        // Closing the first tab must destroy its tools window. This is polled, since the window
        // may go only after the close returns.
        window->_close_current_tab();
        QTRY_VERIFY(first_tools.isNull());
    }

    // ---- Full screen --------------------------------------------------------------

    void fullScreenToggle()
    {
        auto window = _window();
        QVERIFY(window);
        // Start from the normal state, neither maximized nor full screen.
        window->showNormal();
        QVERIFY(!window->isMaximized() && !window->isFullScreen());
        QTest::keyClick(window.get(), Qt::Key_F11);
        QVERIFY(window->isFullScreen());
        QTest::keyClick(window.get(), Qt::Key_F11);
        // Leaving full screen with F11 ends maximized, not in the normal state the window started
        // in. The third press goes back to full screen.
        QVERIFY(!window->isFullScreen());
        QVERIFY(window->isMaximized());
        QTest::keyClick(window.get(), Qt::Key_F11);
        QVERIFY(window->isFullScreen());
    }
};

// Creates the application and runs the private slots in order: initTestCase first, with init and
// cleanup around each test.
QTEST_MAIN(TestPageTools)
#include "tst_pagetools.moc"
