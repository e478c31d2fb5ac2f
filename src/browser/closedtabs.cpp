#include "browser/closedtabs.h"

#include <QWebEngineProfile>

namespace quorvel {

void ClosedTabs::push(const QUrl &address, QWebEngineProfile *private_profile)
{
    _addresses.append(address);
    _entries.append({address, private_profile != nullptr, private_profile});
}

ClosedTab ClosedTabs::take_last()
{
    if (_addresses.isEmpty())
        return {};
    _addresses.removeLast();
    return _entries.takeLast();
}

void ClosedTabs::replace(const QList<QUrl> &addresses)
{
    _addresses = addresses;
    _entries.clear();
    for (const QUrl &address : addresses)
        _entries.append({address, false, nullptr});
}

QList<QUrl> ClosedTabs::ordinary_addresses() const
{
    QList<QUrl> ordinary;
    for (const ClosedTab &entry : _entries) {
        if (!entry.was_private)
            ordinary.append(entry.address);
    }
    return ordinary;
}

} // namespace quorvel
