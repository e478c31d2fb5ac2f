// Helpers for driving the real web engine from tests: load a page and wait
// for it, run a script and wait for its result.
#pragma once

#include <QUrl>
#include <QVariant>
#include <Qt>

#include <functional>

class QWebEnginePage;
class QWebEngineView;

namespace webtest {

// A whole small HTML page with `title` and `body`, as a loopback server or
// setHtml serves it.
QByteArray html_page(const char *title, const char *body = "");

// Loads html (with the given base address) and waits for loadFinished.
bool set_html(QWebEnginePage *page, const QString &html,
              const QUrl &base = QUrl(QStringLiteral("https://example.test/")),
              int timeout_ms = 20000);
bool load(QWebEnginePage *page, const QUrl &url, int timeout_ms = 20000);
// Waits for the next loadFinished; returns its success flag (false on time-out).
bool wait_for_load(QWebEnginePage *page, int timeout_ms = 20000);

// Runs a script in the main world and returns its result.
QVariant run_js(QWebEnginePage *page, const QString &script, int timeout_ms = 10000);

// The computed CSS "display" of the element with that id ("none" when hidden).
QString display_of(QWebEnginePage *page, const QString &id);

// Polls a condition until it holds, running the event loop in short turns
// (QTest::qWaitFor hands the loop the whole remaining time per turn, and the
// web engine's steady stream of events can keep it there for seconds).
bool wait_until(const std::function<bool()> &condition, int timeout_ms = 10000);

// Polls a script until it returns a truthy value.
bool wait_for_js(QWebEnginePage *page, const QString &script, int timeout_ms = 10000);

// A real press and release of `button`, with `modifiers` held, on the
// element with that id, through the view's input widget as a user's; false
// when the element or the widget is not there.
bool click_element(QWebEngineView *view, const QString &id, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = {});

} // namespace webtest
