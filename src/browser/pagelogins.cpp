#include "browser/pagelogins.h"

#include "browser/logindialog.h"
#include "browser/loginrequest.h"

#include <QAuthenticator>
#include <QPointer>
#include <QWebEnginePage>

namespace quorvel {

PageLogins::PageLogins(QWidget *host, QWebEnginePage *page) : QObject(host), _host(host)
{
    connect(page, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator) {
                _ask(LoginRequest{url, authenticator->realm(), QString()}, authenticator);
            });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *authenticator, const QString &proxy_host) {
                _ask(LoginRequest{url, authenticator->realm(), proxy_host}, authenticator);
            });
    // A request after a finished load is a new one, not a refused answer.
    connect(page, &QWebEnginePage::loadFinished, this, [this] { _answered.clear(); });
}

void PageLogins::_ask(const LoginRequest &request, QAuthenticator *authenticator)
{
    // A second request while the user answers the first (a frame, an image
    // of the page): it gets the server's own answer rather than a dialog
    // stacked on the first.
    if (_asking) {
        *authenticator = QAuthenticator();
        return;
    }
    const QString key = request.key();
    QPointer<LoginDialog> dialog = new LoginDialog(request, _answered.contains(key), _host);
    _asking = true;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    _asking = false;
    if (dialog && accepted) {
        authenticator->setUser(dialog->user());
        authenticator->setPassword(dialog->password());
        _answered.insert(key);
    } else {
        // An empty authenticator is the engine's cancel.
        *authenticator = QAuthenticator();
        _answered.remove(key);
    }
    delete dialog.data();
}

} // namespace quorvel
