// The window's closed-tab stack: the addresses of closed tabs, the latest
// last, each remembering whether its tab was private, so that a session
// keeps only what an ordinary tab showed.
#pragma once

#include <QList>
#include <QUrl>

namespace quorvel {

class ClosedTabs
{
public:
    void push(const QUrl &address, bool was_private);
    // The latest address, taken off the stack; empty when there is none.
    QUrl take_last();
    // Replaces the stack with addresses of ordinary tabs.
    void replace(const QList<QUrl> &addresses);

    const QList<QUrl> &addresses() const { return _addresses; }
    QList<QUrl> ordinary_addresses() const;

private:
    QList<QUrl> _addresses;
    // Beside each entry of _addresses.
    QList<bool> _was_private;
};

} // namespace quorvel
