/*
 * Keeps the closed-tab stack as a list whose last entry is the most recent. Each entry records
 * whether its tab was private and holds a guarded pointer to that tab's profile.
 */
#include "browser/closedtabs.h"

#include <QWebEngineProfile>

namespace quorvel {

void ClosedTabs::push(const QUrl &address, QWebEngineProfile *private_profile)
{
    // was_private is fixed here. It stays true even after the QPointer goes null when the profile
    // is deleted.
    _entries.append({address, private_profile != nullptr, private_profile});
}

ClosedTab ClosedTabs::take_last()
{
    // An empty stack gives a default entry: an empty address and not private.
    if (_entries.isEmpty())
        return {};
    return _entries.takeLast();
}

void ClosedTabs::replace(const QList<QUrl> &addresses)
{
    _entries.clear();
    for (const QUrl &address : addresses)
        _entries.append({address, false, nullptr});
}

QList<QUrl> ClosedTabs::addresses() const
{
    QList<QUrl> all;
    all.reserve(_entries.size());
    for (const ClosedTab &entry : _entries)
        all.append(entry.address);
    return all;
}

QList<QUrl> ClosedTabs::ordinary_addresses() const
{
    QList<QUrl> ordinary;
    for (const ClosedTab &entry : _entries) {
        // Private entries are left out, so saving this list keeps no address a private tab showed.
        if (!entry.was_private)
            ordinary.append(entry.address);
    }
    return ordinary;
}

} // namespace quorvel
