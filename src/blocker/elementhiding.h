// Element hiding for one page of an ordinary tab: before the page's main
// document is created, the page's scripts get a hiding script (run in
// every frame) holding what hides on the main document's host; in each
// document it builds one style sheet and sends back the class names and
// ids it meets, so the generic selectors keyed by them can be added. A
// sub frame on another host asks for its own entry when it starts, and so
// does a document the script's table does not name: the engine may create
// a document before a change of the page's scripts reaches it, so the page
// always holds a hiding script, if only with an empty table. Nothing is
// hidden on a page whose host the user allowed, in any of its frames.
//
// The page's console is the way back from the script (the engine hands
// every frame's console messages to the page); messages carry a token made
// for this page, which the page's own scripts cannot see, since the hiding
// script runs in the program's script world and never hands the token on.
// Each ask names a nonce of its frame's script; the answer goes to the
// main frame's hiding script (the engine runs the program's scripts in no
// other) with that nonce and the asking frame's origin, and is posted on
// from there to that frame, which takes it only for a nonce it is waiting
// on. The page's own scripts see no token, and no nonce of another site's
// frame.
//
// Once a renderer of the profile has died, the engine (Qt WebEngine 6.4)
// may start a main frame, in any tab, that runs none of its page's
// scripts, and may go on so for the documents it shows next. So while a
// page loads and when it has, its main document is asked whether it holds
// the hiding script, and is given it if not (late, but the style sheet
// covers what is there already). Sub frames cannot be reached that way.
#pragma once

#include "blocker/hidingrules.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QWebEngineNavigationRequest;
class QWebEnginePage;

namespace quorvel {

class SiteAllowlist;

// The name of the hiding script in a page's script collection.
inline constexpr const char *ELEMENT_HIDING_SCRIPT_NAME = "quorvel-element-hiding";

// At most this many names of each kind are taken from one message (the
// script sends more in several): a page that keeps making names costs a
// bounded look-up per message.
inline constexpr int MAX_NAMES_PER_MESSAGE = 4096;
// A longer message is refused before it is read; the script keeps its
// messages below it, with names and addresses cut to these lengths.
inline constexpr int MAX_HIDING_MESSAGE_CHARS = 256 * 1024;
inline constexpr int MAX_HIDING_NAME_CHARS = 256;
inline constexpr int MAX_HIDING_HREF_CHARS = 1024;
inline constexpr int MAX_HIDING_URL_CHARS = 8192;

class ElementHiding final : public QObject
{
    Q_OBJECT
public:
    // `rules` and `allowlist` (may be null) outlive the page; so does
    // this object, a child of `page`.
    ElementHiding(QWebEnginePage *page, const HidingRules &rules, const SiteAllowlist *allowlist);

    // Handles a console message of the page when it is one of the hiding
    // script's; returns whether it was (the page then keeps it out of its
    // log).
    bool take_console_message(const QString &message);

private:
    // The page's script source for the table as it stands.
    QString _script_source() const;
    void _on_navigation(QWebEngineNavigationRequest &request);
    void _publish();
    void _check_main_document();
    bool _page_allowed() const;
    void _answer(const QString &nonce, const QString &origin, const QJsonObject &data);

    QWebEnginePage *const _page;
    const HidingRules &_rules;
    const SiteAllowlist *const _allowlist;
    const QString _token;
    QString _top_host;
    // host -> {"s": selectors, "k": keyed look-up wanted}, for the main
    // document's host.
    QJsonObject _table;
};

} // namespace quorvel
