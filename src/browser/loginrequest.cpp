#include "browser/loginrequest.h"

namespace quorvel {

QString LoginRequest::host() const
{
    QUrl bare = url;
    bare.setUserInfo(QString());
    return bare.authority(QUrl::PrettyDecoded);
}

QString LoginRequest::key() const
{
    // The realm and the proxy come from servers: a separator they may not
    // hold keeps two different requests from sharing a key.
    return url.scheme() + QLatin1Char('\n') + host() + QLatin1Char('\n') + proxy_host
        + QLatin1Char('\n') + realm;
}

QString LoginRequest::message() const
{
    if (proxy_host.isEmpty())
        return QStringLiteral("%1 asks for a user name and password.").arg(host());
    return QStringLiteral("The proxy %1 asks for a user name and password to reach %2.")
        .arg(proxy_host, host());
}

QString LoginRequest::realm_line() const
{
    if (realm.isEmpty())
        return QString();
    return QStringLiteral("Realm: %1").arg(realm);
}

} // namespace quorvel
