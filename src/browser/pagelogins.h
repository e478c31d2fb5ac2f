// A page's requests for a login, from its server or from a proxy on the
// way, answered through the login dialog. The engine waits for the answer
// inside its signal, so the dialog is modal: nothing can close the tab
// under it. The credentials go to the engine's authenticator and nowhere
// else; the engine keeps them in memory for the session only. Cancel
// leaves the authenticator empty, and the engine shows the server's own
// answer (its 401 or 407 page).
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QAuthenticator;
class QWebEnginePage;
class QWidget;

namespace quorvel {

struct LoginRequest;

class PageLogins final : public QObject
{
    Q_OBJECT
public:
    // `host` (the tab, which owns this) parents the dialogs.
    PageLogins(QWidget *host, QWebEnginePage *page);

private:
    void _ask(const LoginRequest &request, QAuthenticator *authenticator);

    QWidget *const _host;
    // The logins answered in the page's current load: asked for again, the
    // answer was turned down (the engine asks anew rather than give up).
    QSet<QString> _answered;
    bool _asking = false;
};

} // namespace quorvel
