/*
 * Drives the web engine synchronously for tests. Each load helper arms a QSignalSpy on
 * loadFinished before starting, and run_js spins a local event loop until the script's callback
 * runs or the time-out passes. The polling helpers build on run_js and short qWait turns, and
 * click_element uses run_js to find where to send real mouse events.
 */
#include "webtest.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>


namespace webtest {

QByteArray html_page(const char *title, const char *body)
{
    // Title and body go in unescaped, so they may carry markup.
    return QByteArray("<!DOCTYPE html><html><head><title>") + title + "</title></head><body>"
         + body + "</body></html>";
}

bool wait_for_load(QWebEnginePage *page, int timeout_ms)
{
    // Only a loadFinished emitted after the spy exists counts; one that already happened is
    // missed.
    QSignalSpy spy(page, &QWebEnginePage::loadFinished);
    if (!spy.wait(timeout_ms))
        return false;
    // The last signal's flag decides when several loads finished during the wait.
    return spy.last().value(0).toBool();
}

bool set_html(QWebEnginePage *page, const QString &html, const QUrl &base, int timeout_ms)
{
    // The spy is made before setHtml, so a load that finishes quickly is still caught.
    QSignalSpy spy(page, &QWebEnginePage::loadFinished);
    page->setHtml(html, base);
    if (!spy.wait(timeout_ms))
        return false;
    return spy.last().value(0).toBool();
}

bool load(QWebEnginePage *page, const QUrl &url, int timeout_ms)
{
    QSignalSpy spy(page, &QWebEnginePage::loadFinished);
    page->load(url);
    if (!spy.wait(timeout_ms))
        return false;
    return spy.last().value(0).toBool();
}

QVariant run_js(QWebEnginePage *page, const QString &script, int timeout_ms)
{
    // Shared, because a late result may arrive after we stopped waiting.
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    // The loop is shared as well, because the callback may quit it after this function has
    // returned.
    auto loop = std::make_shared<QEventLoop>();
    page->runJavaScript(script, [result, done, loop](const QVariant &value) {
        *result = value;
        *done = true;
        loop->quit();
    });
    // If the callback already ran, no loop is entered.
    if (!*done) {
        // The timer is parented to the loop, so it dies with it. On a time-out the result stays an
        // invalid QVariant.
        QTimer::singleShot(timeout_ms, loop.get(), &QEventLoop::quit);
        loop->exec();
    }
    return *result;
}

QString display_of(QWebEnginePage *page, const QString &id)
{
    // When no element has that id, no display value comes back, and toString() gives an empty
    // string.
    return run_js(page, QStringLiteral("getComputedStyle(document.getElementById('%1')).display").arg(id))
        .toString();
}

bool wait_until(const std::function<bool()> &condition, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true even with a
    // time-out of 0.
    while (!condition()) {
        if (timer.elapsed() >= timeout_ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

bool wait_for_js(QWebEnginePage *page, const QString &script, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        // Each run_js call has its own 10 s limit, so a single check can run past timeout_ms.
        if (run_js(page, script).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

bool click_element(QWebEngineView *view, const QString &id, Qt::MouseButton button,
                   Qt::KeyboardModifiers modifiers)
{
    // The point is 10 px in from the element's left edge and halfway down, in viewport
    // coordinates.
    const QVariantList box =
        run_js(view->page(), QStringLiteral("(function () {"
                                            "  var e = document.getElementById('%1');"
                                            "  if (!e) return null;"
                                            "  var r = e.getBoundingClientRect();"
                                            "  return [r.left + 10, r.top + r.height / 2];"
                                            "})()")
                                 .arg(id))
            .toList();
    QWidget *input = view->focusProxy();
    // A null from the script converts to an empty list, so a missing element fails the size test.
    if (box.size() != 2 || !input)
        return false;
    const QPoint point(box[0].toInt(), box[1].toInt());
    // The pointer arrives first, as it does for a user; a press out of the
    // blue was sometimes dropped by a busy renderer.
    QTest::mouseMove(input, point);
    QTest::qWait(100);
    QTest::mouseClick(input, button, modifiers, point);
    return true;
}

} // namespace webtest
