/*
 * Drives a web view's context menu with real mouse input. It waits until the element exists in the
 * page, finds its centre through JavaScript, and right-clicks there. ModalAnswers collects the
 * menu's entries and picks the chosen one. Failures come back as marker entries in the returned
 * list rather than as errors.
 */
#include "contextmenu.h"

#include "modalanswers.h"
#include "webtest.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineView>

namespace webtest {

namespace {

QPoint element_center(QWebEnginePage *page, const QString &id)
{
    // Centre of the element's bounding box in viewport coordinates, returned to C++ as a
    // two-element list.
    const QVariantList rect =
        run_js(page, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                    ".getBoundingClientRect();"
                                    "return [r.left+r.width/2, r.top+r.height/2];})()")
                         .arg(id))
            .toList();
    // toInt truncates the fractional coordinates; any result other than two numbers gives a null
    // point.
    return rect.size() == 2 ? QPoint(rect[0].toInt(), rect[1].toInt()) : QPoint();
}

} // namespace

QStringList context_menu(QWebEngineView *view, const QString &element_id, const QString &choose)
{
    if (!wait_for_js(view->page(), QStringLiteral("!!document.getElementById('%1')").arg(element_id)))
        return {QStringLiteral("<no element>")};
    const QPoint pos = element_center(view->page(), element_id);
    ModalAnswers answers;
    QStringList entries;
    answers.then(ModalAnswers::answer_menu(&entries, choose));
    // Events go to the view's focus proxy when it has one, since that widget receives the web
    // view's input.
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    // A page that has only just loaded may not take input yet: click again.
    bool shown = false;
    // Up to four right-clicks, each waiting 3 seconds for the menu to be answered, so about 12
    // seconds at most.
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        QTest::mouseMove(target, pos);
        QTest::mouseClick(target, Qt::RightButton, {}, pos);
        shown = QTest::qWaitFor([&] { return answers.done(); }, 3000);
    }
    if (!shown)
        return {QStringLiteral("<no menu>")};
    // Let the menu's exec return and the chosen command finish.
    if (!QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000))
        entries << QStringLiteral("<menu stayed open>");
    return entries;
}

} // namespace webtest
