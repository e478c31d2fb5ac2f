// Suggestions under the URL bar in the real window, driven with real key
// presses: what shows while typing, choosing with the arrow keys, Enter and
// Escape, and private tabs.
#include "core/datalocations.h"
#include "browser/addressinput.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/urlsuggestionpopup.h"

#include "loopbackwindow.h"
#include "recordfiletext.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;
using namespace recordtest;

class TestUrlSuggestionPopup : public QObject
{
    Q_OBJECT

    LoopbackWindow _window;

    QString url(const char *path) const { return _window.url(path); }

    QListWidget *popup() const { return _window.browser()->findChild<UrlSuggestionPopup *>()->list(); }

    QStringList shown() const
    {
        QStringList urls;
        for (int i = 0; i < popup()->count(); ++i)
            urls << popup()->item(i)->data(Qt::UserRole).toString();
        return urls;
    }

    // A window with a visited café page, a bookmarked menu page and a page
    // visited often, a page with a longer address; the URL bar focused and
    // empty.
    bool make_browser(bool enable_history = true)
    {
        write_file(_window.locations().HISTORY_PATH,
                   history_json({{url("/often"), "Often"}, {url("/cafe"), "Caf\u00e9 de Flore"},
                                 {url("/often"), "Often"}, {url("/typed-page"), "Longer"}}));
        write_file(_window.locations().BOOKMARKS_PATH, history_json({{url("/menu"), "Caf\u00e9 menu"}}));
        if (!_window.open(enable_history))
            return false;
        _window.browser()->activateWindow();
        _window.browser()->url_bar()->setFocus();
        _window.browser()->url_bar()->clear();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_window.server().listen());
        _window.server().route("*", "<html><head><title>Page</title></head><body>x</body></html>");
    }
    void init()
    {
        QVERIFY(_window.prepare());
    }
    void cleanup()
    {
        _window.close();
    }

    void typingShowsBookmarksThenHistory()
    {
        QVERIFY(make_browser());
        QTest::keyClicks(_window.browser()->url_bar(), "cafe");
        // The history's rows join the bookmark's once the start-up read
        // of the file, away from the window, is done.
        QTRY_VERIFY(popup()->isVisible());
        QTRY_COMPARE(shown(), (QStringList{url("/menu"), url("/cafe")}));
        QTest::keyClicks(_window.browser()->url_bar(), " flore");
        QTRY_COMPARE(shown(), QStringList{url("/cafe")});
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Escape);
        QVERIFY(!popup()->isVisible());
        QCOMPARE(_window.browser()->url_bar()->text(), QStringLiteral("cafe flore"));
    }

    // Another program changed the history while the window runs: what is
    // typed next is suggested from the changed file, read away from the
    // window.
    void historyChangedByAnotherProgramIsSuggested()
    {
        QVERIFY(make_browser());
        QTest::keyClicks(_window.browser()->url_bar(), "cafe");
        QTRY_COMPARE(shown(), (QStringList{url("/menu"), url("/cafe")}));
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Escape);
        _window.browser()->url_bar()->clear();

        write_file(_window.locations().HISTORY_PATH,
                   history_json({{url("/cafe"), "Café de Flore"}, {url("/garden"), "Garden"}}));
        QTest::keyClicks(_window.browser()->url_bar(), "garden");
        QTRY_COMPARE(shown(), QStringList{url("/garden")});
    }

    void enterOpensTheChosenSuggestion()
    {
        QVERIFY(make_browser());
        QTest::keyClicks(_window.browser()->url_bar(), "CAF");
        QTRY_COMPARE(shown().size(), 2);
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Down);
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Down);
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Up);
        QCOMPARE(popup()->currentRow(), 0);
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Down);
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Return);
        QVERIFY(!popup()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(_window.browser()->current_view()->url().toString(), url("/cafe"), 10000);
    }

    // Nothing chosen: Enter does what it always did with the typed text.
    void enterWithoutChoiceOpensWhatWasTyped()
    {
        QVERIFY(make_browser());
        // A longer address is offered; the typed one is what opens.
        const QString typed = url("/typed").mid(int(qstrlen("http://")));
        QTest::keyClicks(_window.browser()->url_bar(), typed);
        QTRY_VERIFY(popup()->isVisible());
        QCOMPARE(shown(), QStringList{url("/typed-page")});
        QTest::keyClick(_window.browser()->url_bar(), Qt::Key_Return);
        QVERIFY(!popup()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(_window.browser()->current_view()->url().toString(),
                                  address_for_input(typed, QString(), QString()), 10000);
    }

    void privateTabGetsNoHistory()
    {
        QVERIFY(make_browser());
        _window.browser()->_add_private_tab();
        _window.browser()->url_bar()->setFocus();
        _window.browser()->url_bar()->clear();
        QTest::keyClicks(_window.browser()->url_bar(), "caf");
        QTRY_VERIFY(popup()->isVisible());
        QCOMPARE(shown(), QStringList{url("/menu")});
    }

    void historySwitchedOffGivesNoHistory()
    {
        QVERIFY(make_browser(/*enable_history=*/false));
        QTest::keyClicks(_window.browser()->url_bar(), "caf");
        QTRY_VERIFY(popup()->isVisible());
        QCOMPARE(shown(), QStringList{url("/menu")});
    }
};

QTEST_MAIN(TestUrlSuggestionPopup)
#include "tst_urlsuggestionpopup.moc"
