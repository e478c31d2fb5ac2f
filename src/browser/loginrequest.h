// A server's or a proxy's request for a user name and password, as the
// login dialog tells it: who asks (the host, and the proxy in between) and
// for what (the realm, the server's own words, shown as text only).
#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

struct LoginRequest
{
    QUrl url;           // the address that needs the login
    QString realm;
    QString proxy_host; // empty: the site itself asks

    // The host as the user knows it: with a port that is not the scheme's
    // own, never with a user name that the address may carry.
    QString host() const;
    // Same for every request of one login: the same host, realm and proxy.
    QString key() const;
    // The dialog's lines.
    QString message() const;
    QString realm_line() const;
};

} // namespace quorvel
