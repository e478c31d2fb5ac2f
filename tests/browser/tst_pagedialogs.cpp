// A page's alert, confirm, prompt and leave-page questions: the rules that
// decide what each gets, and real pages in the tabs of a real window, where
// a question shows inside its tab and leaves the rest of the window to the
// user, a background tab's question waits for its tab, a page can be
// stopped from asking, and the answers reach the page.
//
// While a page waits for an answer its tab runs an event loop of its own,
// above the test's: what the user does then is done by Steps, from a timer,
// as a user would do it, and the test reads the outcome once it is done.

#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/pagedialog.h"
#include "browser/pagedialogrules.h"
#include "browser/tabdialogs.h"
#include "browser/tabwidget.h"
#include "core/qtcompat.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "everyhostonloopback.h"
#include "webtest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

#include <functional>
#include <memory>
#include <vector>

using namespace quorvel;

namespace {

BrowserTab *tab_at(Browser &window, int index)
{
    return window.tabs()->tab_at(index);
}

PageDialog *dialog_of(BrowserTab *tab)
{
    return tab ? tab->findChild<PageDialog *>() : nullptr;
}

template<typename T>
T *part(BrowserTab *tab, const char *name)
{
    PageDialog *dialog = dialog_of(tab);
    return dialog ? dialog->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

// The question the tab shows now, or a null text.
QString shown_message(BrowserTab *tab)
{
    PageDialog *dialog = dialog_of(tab);
    if (!dialog || !dialog->isVisible())
        return QString();
    return part<QLabel>(tab, "page_dialog_message")->text();
}

bool shows(BrowserTab *tab, const QString &message)
{
    return shown_message(tab) == message;
}

bool offers_to_stop(BrowserTab *tab)
{
    QCheckBox *prevent = part<QCheckBox>(tab, "page_dialog_prevent");
    return prevent && prevent->isVisible()
        && prevent->text() == QLatin1String("Prevent this page from creating more dialogs");
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Keys as the user types them: to the widget with the keyboard focus.
void press(Browser &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, key, modifiers);
}

// Runs each action once its condition holds, one after another, from a
// timer, so also while a page's question holds an event loop above the
// test's.
class Steps final : public QObject
{
public:
    Steps()
    {
        _timer.setInterval(20);
        connect(&_timer, &QTimer::timeout, this, &Steps::_poll);
        _timer.start();
    }
    void then(std::function<bool()> condition, std::function<void()> action)
    {
        _steps.append({std::move(condition), std::move(action)});
    }
    bool wait_done(int timeout_ms = 30000)
    {
        return webtest::wait_until([this] { return _steps.isEmpty(); }, timeout_ms);
    }

private:
    void _poll()
    {
        if (_busy || _steps.isEmpty() || !_steps.constFirst().first())
            return;
        const auto step = _steps.takeFirst();
        _busy = true;
        step.second();
        _busy = false;
    }

    QList<std::pair<std::function<bool()>, std::function<void()>>> _steps;
    QTimer _timer;
    bool _busy = false;
};

PageDialogKind kind_named(const QString &name)
{
    if (name == QLatin1String("confirm"))
        return PageDialogKind::Confirm;
    if (name == QLatin1String("prompt"))
        return PageDialogKind::Prompt;
    if (name == QLatin1String("leave"))
        return PageDialogKind::LeavePage;
    return PageDialogKind::Alert;
}

QString describe(const PageDialogStep &step, PageDialogKind kind)
{
    QStringList parts{step.show ? QStringLiteral("shown") : QStringLiteral("not shown")};
    parts << (step.wait ? QStringLiteral("waits")
                        : QStringLiteral("answered ") + PageDialogRules::answer_text(kind, step.accept));
    if (step.offer_prevent)
        parts << QStringLiteral("offers to stop");
    return parts.join(QStringLiteral(", "));
}

} // namespace

class TestPageDialogs : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempDataDir> _data;
    QWebEngineProfile *_profile = nullptr;
    LoopbackServer _server;

    std::unique_ptr<Browser> _window()
    {
        auto window = std::make_unique<Browser>(
            _data->context(), QStringLiteral("__custom__"), QStringLiteral("default"),
                                                false, false, _server.url(QStringLiteral("/a?q={}")).toString(),
                                                _profile, false);
        window->resize(1000, 700);
        window->show();
        return window;
    }
    // Runs `expression` in the page from a timer of its own, so the call
    // returns before the page asks; the page keeps the answer as text.
    static void ask_later(BrowserTab *tab, const QString &expression)
    {
        webtest::run_js(tab->page(),
                        QStringLiteral("setTimeout(function () {"
                                       "  window.answer = String(%1);"
                                       "  document.title = 'answered';"
                                       "}, 0); true")
                            .arg(expression));
    }
    static bool answered(BrowserTab *tab)
    {
        return webtest::wait_for_js(tab->page(), QStringLiteral("document.title === 'answered'"), 20000);
    }

private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        _profile = new QWebEngineProfile(QStringLiteral("Quorvel"), this);
        QVERIFY(_server.listen());
        _server.route("/a", webtest::html_page("Page A"));
        _server.route("/b", webtest::html_page("Page B"));
        _server.route("/c", webtest::html_page("Page C"));
        _server.route("/alert-loop", webtest::html_page("Alerts", "<script>setTimeout(function () {"
                                                     "  var n = 0;"
                                                     "  while (true) alert('Alert ' + (++n));"
                                                     "}, 0);</script>"));
        _server.route("/leave", webtest::html_page("Unsaved", "<p style='height: 300px'>Draft</p><script>"
                                                "window.addEventListener('beforeunload', function (event) {"
                                                "  event.preventDefault();"
                                                "  event.returnValue = '';"
                                                "});</script>"));
    }

    // ---- The rules, without a window ---------------------------------------

    void rules_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("the second question offers to stop")
            << QStringList{"alert in view", "confirm in view", "prompt in view"}
            << QStringList{"shown, waits", "shown, waits, offers to stop", "shown, waits, offers to stop"};
        QTest::newRow("out of view: answered at once, shown later")
            << QStringList{"alert out of view", "confirm out of view", "prompt out of view", "leave out of view"}
            << QStringList{"shown, answered OK", "shown, answered Cancel, offers to stop",
                           "shown, answered Cancel, offers to stop", "shown, answered Stay, offers to stop"};
        QTest::newRow("out of view: kept up to a bound")
            << QStringList{"alert out of view 15 queued", "alert out of view 16 queued",
                           "alert in view 16 queued"}
            << QStringList{"shown, answered OK", "not shown, answered OK, offers to stop",
                           "shown, waits, offers to stop"};
        QTest::newRow("a stopped page is answered at once")
            << QStringList{"alert in view", "alert in view", "prevent", "alert in view", "confirm in view",
                           "prompt out of view", "leave in view"}
            << QStringList{"shown, waits", "shown, waits, offers to stop", "", "not shown, answered OK",
                           "not shown, answered Cancel", "not shown, answered Cancel",
                           "not shown, answered Leave"};
        QTest::newRow("a new document is a new page")
            << QStringList{"alert in view", "alert in view", "prevent", "new document", "alert in view",
                           "confirm out of view"}
            << QStringList{"shown, waits", "shown, waits, offers to stop", "", "", "shown, waits",
                           "shown, answered Cancel, offers to stop"};
    }
    void rules()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        PageDialogRules rules;
        QStringList seen;
        for (const QString &event : events) {
            if (event == QLatin1String("prevent")) {
                rules.prevent_more();
                seen << QString();
                continue;
            }
            if (event == QLatin1String("new document")) {
                rules.new_document();
                seen << QString();
                continue;
            }
            const QStringList words = event.split(QLatin1Char(' '));
            const PageDialogKind kind = kind_named(words.at(0));
            const bool in_view = words.at(1) == QLatin1String("in");
            const int queued = event.endsWith(QLatin1String("queued")) ? words.at(words.size() - 2).toInt() : 0;
            seen << describe(rules.next(kind, in_view, queued), kind);
        }
        QCOMPARE(seen, expected);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("heading, web origin") << "heading" << "http://127.0.0.1:8080/" << "127.0.0.1 says";
        QTest::newRow("heading, named host") << "heading" << "https://www.example.com" << "www.example.com says";
        QTest::newRow("heading, no origin") << "heading" << "" << "This page says";
        QTest::newRow("heading, local file") << "heading" << "file:///home/a/x.html" << "This page says";
        QTest::newRow("message, short") << "message" << "Hello" << "Hello";
        const QString longest(PageDialogRules::SHOWN_MESSAGE_LENGTH, QLatin1Char('x'));
        QTest::newRow("message, at the bound") << "message" << longest << longest;
        QTest::newRow("message, over the bound") << "message" << longest + "yz" << longest + QChar(0x2026);
        const QString emoji = QString::fromUtf8("\U0001F600");
        const QString split = QString(PageDialogRules::SHOWN_MESSAGE_LENGTH - 1, QLatin1Char('x')) + emoji;
        QTest::newRow("message, not inside a character")
            << "message" << split << split.left(PageDialogRules::SHOWN_MESSAGE_LENGTH - 1) + QChar(0x2026);
        QTest::newRow("confirm, the page's") << "confirm" << "Leave now?" << "confirm";
        QTest::newRow("confirm, the engine's leave-page question")
            << "confirm" << leave_page_question_text() << "leave";
    }
    void texts()
    {
        QFETCH(QString, what);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (what == QLatin1String("heading")) {
            QCOMPARE(PageDialogRules::heading(QUrl(input)), expected);
        } else if (what == QLatin1String("message")) {
            QCOMPARE(PageDialogRules::shown_message(input), expected);
        } else {
            QCOMPARE(PageDialogRules::confirm_kind(input), kind_named(expected));
        }
    }

    // ---- Real pages in a real window ----------------------------------------

    void alertLoopLeavesTheWindowUsable_data()
    {
        QTest::addColumn<QString>("closed_by");
        QTest::newRow("Ctrl+W") << "Ctrl+W";
        QTest::newRow("the tab's close button") << "button";
        QTest::newRow("closing the window") << "window";
    }
    void alertLoopLeavesTheWindowUsable()
    {
        QFETCH(QString, closed_by);
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *other = tab_at(*window, 0);
        QVERIFY(webtest::load(other->page(), _server.url(QStringLiteral("/b"))));
        BrowserTab *looping = window->add_tab(_server.url(QStringLiteral("/alert-loop")));
        const QPointer<BrowserTab> looping_alive(looping);

        bool offered_at_first = true;
        bool offered_at_second = false;
        Steps steps;
        steps.then([&] { return shows(looping, QStringLiteral("Alert 1")); },
                   [&] {
                       offered_at_first = offers_to_stop(looping);
                       QCOMPARE(part<QLabel>(looping, "page_dialog_heading")->text(),
                                QStringLiteral("127.0.0.1 says"));
                       click(part<QPushButton>(looping, "page_dialog_ok"));
                   });
        // The user leaves the page's question for another tab.
        steps.then([&] { return shows(looping, QStringLiteral("Alert 2")); },
                   [&] {
                       offered_at_second = offers_to_stop(looping);
                       press(*window, Qt::Key_Tab, Qt::ControlModifier);
                   });
        QVERIFY(steps.wait_done());
        QVERIFY(!offered_at_first);
        QVERIFY(offered_at_second);
        QCOMPARE(window->tabs()->current_tab(), other);

        // That tab is the user's, page and all.
        window->url_bar()->setText(_server.url(QStringLiteral("/c")).toString());
        window->navigate_to_url();
        QVERIFY(webtest::wait_for_js(other->page(),
                                     QStringLiteral("location.pathname === '/c'"
                                                    " && document.readyState === 'complete'"),
                                     20000));
        QCOMPARE(webtest::run_js(other->page(), QStringLiteral("6 * 7")).toInt(), 42);
        QVERIFY(!dialog_of(other));

        // Back on the looping tab, the question left there waits to be read,
        // and then the tab goes.
        steps.then([&] { return true; }, [&] { press(*window, Qt::Key_Tab, Qt::ControlModifier); });
        steps.then([&] { return shows(looping, QStringLiteral("Alert 2")); },
                   [&] {
                       QVERIFY(offers_to_stop(looping));
                       if (closed_by == QLatin1String("Ctrl+W")) {
                           press(*window, Qt::Key_W, Qt::ControlModifier);
                       } else if (closed_by == QLatin1String("button")) {
                           QTabBar *bar = window->tabs()->tab_bar();
                           const auto side = QTabBar::ButtonPosition(
                               bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
                           click(bar->tabButton(window->tabs()->index_of(looping), side));
                       } else {
                           window->close();
                       }
                   });
        QVERIFY(steps.wait_done());

        if (closed_by == QLatin1String("window")) {
            QVERIFY(!window->isVisible());
            // The page's call does not hold the program: it was answered.
            QVERIFY(webtest::wait_until([&] { return !looping->dialogs()->waiting(); }));
            return;
        }
        QVERIFY(webtest::wait_until([&] { return window->tabs()->count() == 1; }));
        // The page went only after its own call had returned.
        QVERIFY(webtest::wait_until([&] { return looping_alive.isNull(); }));
        QCOMPARE(window->tabs()->current_tab(), other);
        QCOMPARE(webtest::run_js(other->page(), QStringLiteral("location.pathname")).toString(),
                 QStringLiteral("/c"));
    }

    void backgroundQuestionWaitsForItsTab_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("told");

        QTest::newRow("alert") << "alert('From the background')" << "undefined" << "";
        QTest::newRow("confirm") << "confirm('From the background')" << "false"
                                 << QString::fromUtf8("The page was answered \u201CCancel\u201D while its tab was out of view.");
        QTest::newRow("prompt") << "prompt('From the background', 'text')" << "null"
                                << QString::fromUtf8("The page was answered \u201CCancel\u201D while its tab was out of view.");
    }
    void backgroundQuestionWaitsForItsTab()
    {
        QFETCH(QString, expression);
        QFETCH(QString, answer);
        QFETCH(QString, told);
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        BrowserTab *background = window->add_tab(_server.url(QStringLiteral("/b")));
        QVERIFY(webtest::wait_for_js(background->page(), QStringLiteral("document.readyState === 'complete'"
                                                                        " && location.pathname === '/b'")));
        window->tabs()->set_current(0);

        // The page goes on at once; the question waits for its tab. (A tab
        // out of view is frozen, so no timer of its own would ask: the test
        // asks in its name.)
        webtest::run_js(background->page(), QStringLiteral("window.answer = String(%1);"
                                                           " document.title = 'answered'; true")
                                                .arg(expression));
        QVERIFY(answered(background));
        QCOMPARE(webtest::run_js(background->page(), QStringLiteral("window.answer")).toString(), answer);
        PageDialog *dialog = dialog_of(background);
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());

        window->tabs()->set_current(1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(shown_message(background), QStringLiteral("From the background"));
        QLabel *note = part<QLabel>(background, "page_dialog_note");
        QCOMPARE(note->isVisible() ? note->text() : QString(), told);
        QVERIFY(!part<QPushButton>(background, "page_dialog_cancel")->isVisible());
        QVERIFY(!part<QLineEdit>(background, "page_dialog_input")->isVisible());
        click(part<QPushButton>(background, "page_dialog_ok"));
        QVERIFY(!dialog->isVisible());
    }

    void leftTabRestsOnceAnswered()
    {
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *other = tab_at(*window, 0);
        // A site that the background rule discards when its tab is left.
        const QUrl address(QStringLiteral("http://en.wikipedia.org:%1/b").arg(_server.port()));
        BrowserTab *asking = window->add_tab(address);
        QVERIFY(webtest::wait_for_js(asking->page(), QStringLiteral("document.readyState === 'complete'"
                                                                    " && location.pathname === '/b'")));
        ask_later(asking, QStringLiteral("alert('Wait')"));
        Steps steps;
        steps.then([&] { return shows(asking, QStringLiteral("Wait")); },
                   [&] { window->tabs()->set_current(other); });
        QVERIFY(steps.wait_done());
        // Put to rest only after the page's call returned, not under it.
        QVERIFY(webtest::wait_until([&] {
            return asking->page()->lifecycleState() == QWebEnginePage::LifecycleState::Discarded;
        }));
        QVERIFY(webtest::load(other->page(), _server.url(QStringLiteral("/c"))));
        QCOMPARE(webtest::run_js(other->page(), QStringLiteral("6 * 7")).toInt(), 42);
        // Shown again, the page loads anew: a new page, without the old
        // one's question.
        window->tabs()->set_current(asking);
        QVERIFY(webtest::wait_for_js(asking->page(), QStringLiteral("location.pathname === '/b'"
                                                                    " && document.readyState === 'complete'")));
        QVERIFY(shown_message(asking).isNull());
    }

    void addressTypedWhileThePageWaits()
    {
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = tab_at(*window, 0);
        QVERIFY(webtest::load(tab->page(), _server.url(QStringLiteral("/b"))));
        ask_later(tab, QStringLiteral("alert('Stay here')"));
        Steps steps;
        steps.then([&] { return shows(tab, QStringLiteral("Stay here")); },
                   [&] {
                       window->url_bar()->setText(_server.url(QStringLiteral("/c")).toString());
                       window->navigate_to_url();
                   });
        QVERIFY(steps.wait_done());
        // The user moved on: the question ends, and the address loads.
        QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("location.pathname === '/c'"
                                                                 " && document.readyState === 'complete'"),
                                     20000));
        QVERIFY(shown_message(tab).isNull());
    }

    void pageCanBeStoppedFromAsking()
    {
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = tab_at(*window, 0);
        QVERIFY(webtest::load(tab->page(), _server.url(QStringLiteral("/b"))));

        ask_later(tab, QStringLiteral("(function () {"
                                      "  for (var i = 1; i <= 5; i++) alert('Alert ' + i);"
                                      "  return [confirm('Sure?'), prompt('Name?', 'Ann')].join();"
                                      "})()"));
        bool offered_at_first = true;
        Steps steps;
        steps.then([&] { return shows(tab, QStringLiteral("Alert 1")); },
                   [&] {
                       offered_at_first = offers_to_stop(tab);
                       press(*window, Qt::Key_Return);
                   });
        steps.then([&] { return shows(tab, QStringLiteral("Alert 2")) && offers_to_stop(tab); },
                   [&] {
                       click(part<QCheckBox>(tab, "page_dialog_prevent"));
                       click(part<QPushButton>(tab, "page_dialog_ok"));
                   });
        QVERIFY(steps.wait_done());
        QVERIFY(!offered_at_first);
        // Everything after is answered at once: the alerts as OK, the
        // confirm and the prompt as Cancel; nothing more is shown.
        QVERIFY(answered(tab));
        QCOMPARE(webtest::run_js(tab->page(), QStringLiteral("window.answer")).toString(),
                 QStringLiteral("false,"));
        QVERIFY(shown_message(tab).isNull());

        // For that page's life only: the page loaded again asks again.
        tab->reload();
        QVERIFY(webtest::wait_for_load(tab->page()));
        ask_later(tab, QStringLiteral("confirm('Again?')"));
        steps.then([&] { return shows(tab, QStringLiteral("Again?")) && !offers_to_stop(tab); },
                   [&] { click(part<QPushButton>(tab, "page_dialog_ok")); });
        QVERIFY(steps.wait_done());
        QVERIFY(answered(tab));
        QCOMPARE(webtest::run_js(tab->page(), QStringLiteral("window.answer")).toString(),
                 QStringLiteral("true"));
    }

    void answersReachThePage_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("typed"); // null: the text is left as it is
        QTest::addColumn<QString>("answer_with"); // ok, cancel, Return, Escape
        QTest::addColumn<QString>("answer");

        QTest::newRow("alert, OK") << "alert('Hello')" << QString() << "ok" << "undefined";
        QTest::newRow("alert, Escape") << "alert('Hello')" << QString() << "Escape" << "undefined";
        QTest::newRow("confirm, OK") << "confirm('Hello')" << QString() << "ok" << "true";
        QTest::newRow("confirm, Cancel") << "confirm('Hello')" << QString() << "cancel" << "false";
        QTest::newRow("confirm, Return") << "confirm('Hello')" << QString() << "Return" << "true";
        QTest::newRow("confirm, Escape") << "confirm('Hello')" << QString() << "Escape" << "false";
        QTest::newRow("prompt, default text") << "prompt('Hello', 'Ann')" << QString() << "ok" << "Ann";
        QTest::newRow("prompt, typed text") << "prompt('Hello', 'Ann')" << "Bob" << "Return" << "Bob";
        QTest::newRow("prompt, emptied") << "prompt('Hello', 'Ann')" << "" << "ok" << "";
        QTest::newRow("prompt, Cancel") << "prompt('Hello', 'Ann')" << "Bob" << "cancel" << "null";
        QTest::newRow("markup stays text") << "confirm('<b>Hello</b>')" << QString() << "ok" << "true";
    }
    void answersReachThePage()
    {
        QFETCH(QString, expression);
        QFETCH(QString, typed);
        QFETCH(QString, answer_with);
        QFETCH(QString, answer);
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = tab_at(*window, 0);
        QVERIFY(webtest::load(tab->page(), _server.url(QStringLiteral("/b"))));

        const QString message = expression.section(QLatin1Char('\''), 1, 1);
        QString shown_text;
        ask_later(tab, expression);
        Steps steps;
        steps.then([&] { return shows(tab, message); },
                   [&] {
                       auto *label = part<QLabel>(tab, "page_dialog_message");
                       shown_text = label->textFormat() == Qt::PlainText ? label->text() : QString();
                       QLineEdit *input = part<QLineEdit>(tab, "page_dialog_input");
                       if (!typed.isNull()) {
                           input->selectAll();
                           QTest::keyClick(input, Qt::Key_Delete);
                           QTest::keyClicks(input, typed);
                       }
                       if (answer_with == QLatin1String("ok"))
                           click(part<QPushButton>(tab, "page_dialog_ok"));
                       else if (answer_with == QLatin1String("cancel"))
                           click(part<QPushButton>(tab, "page_dialog_cancel"));
                       else
                           press(*window, answer_with == QLatin1String("Return") ? Qt::Key_Return
                                                                                 : Qt::Key_Escape);
                   });
        QVERIFY(steps.wait_done());
        QCOMPARE(shown_text, message);
        QVERIFY(answered(tab));
        QCOMPARE(webtest::run_js(tab->page(), QStringLiteral("window.answer")).toString(), answer);
        QVERIFY(shown_message(tab).isNull());
        // The window's own Escape (closing the find bar) did not run either.
        QCOMPARE(window->tabs()->count(), 1);
    }

    void leavePageQuestion_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("ends_at");
        QTest::newRow("stay") << "Stay" << "/leave";
        QTest::newRow("leave") << "Leave" << "/c";
    }
    void leavePageQuestion()
    {
        QFETCH(QString, choice);
        QFETCH(QString, ends_at);
        auto window = _window();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        BrowserTab *tab = tab_at(*window, 0);
        QVERIFY(webtest::load(tab->page(), _server.url(QStringLiteral("/leave"))));
        // A page may ask only after the user did something in it.
        QWidget *input = tab->focusProxy();
        QTest::mouseMove(input, QPoint(50, 50));
        QTest::qWait(100);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(webtest::wait_for_js(tab->page(), QStringLiteral("navigator.userActivation.hasBeenActive")));

        QStringList buttons;
        Steps steps;
        steps.then([&] { return shows(tab, leave_page_question_text()); },
                   [&] {
                       auto *ok = part<QPushButton>(tab, "page_dialog_ok");
                       auto *cancel = part<QPushButton>(tab, "page_dialog_cancel");
                       buttons << ok->text() << cancel->text();
                       click(choice == ok->text() ? ok : cancel);
                   });
        window->url_bar()->setText(_server.url(QStringLiteral("/c")).toString());
        window->navigate_to_url();
        QVERIFY(steps.wait_done());
        QCOMPARE(buttons, (QStringList{"Leave", "Stay"}));
        QVERIFY(webtest::wait_until([&] { return !tab->page()->isLoading(); }, 20000));
        QTest::qWait(300);
        QCOMPARE(tab->url().path(), ends_at);
    }
};

QUORVEL_TEST_MAIN_EVERY_HOST_ON_LOOPBACK(TestPageDialogs)

#include "tst_pagedialogs.moc"
