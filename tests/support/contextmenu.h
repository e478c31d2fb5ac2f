// Opening a web view's context menu the way a user does, with a real right
// click on an element of its page.
#pragma once

#include <QString>
#include <QStringList>

class QWebEngineView;

namespace webtest {

// Right-clicks the element with this id and returns the menu's entries
// (separators as "-"); `choose` is clicked when given. A missing element,
// a menu that never showed or one that stayed open is told in the list
// ("<no element>", "<no menu>", "<menu stayed open>").
QStringList context_menu(QWebEngineView *view, const QString &element_id,
                         const QString &choose = QString());

} // namespace webtest
