#include "browser/closedtabs.h"

namespace quorvel {

void ClosedTabs::push(const QUrl &address, bool was_private)
{
    _addresses.append(address);
    _was_private.append(was_private);
}

QUrl ClosedTabs::take_last()
{
    if (_addresses.isEmpty())
        return QUrl();
    _was_private.removeLast();
    return _addresses.takeLast();
}

void ClosedTabs::replace(const QList<QUrl> &addresses)
{
    _addresses = addresses;
    _was_private = QList<bool>(addresses.size(), false);
}

QList<QUrl> ClosedTabs::ordinary_addresses() const
{
    QList<QUrl> ordinary;
    for (qsizetype at = 0; at < _addresses.size(); ++at) {
        if (!_was_private.at(at))
            ordinary.append(_addresses.at(at));
    }
    return ordinary;
}

} // namespace quorvel
