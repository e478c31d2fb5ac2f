// The window's closed-tab stack: the addresses of closed tabs, the latest
// last, each remembering the off-the-record profile of a private tab, so
// that a private tab comes back private, on that profile, and a session
// keeps only what an ordinary tab showed.
#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>

class QWebEngineProfile;

namespace quorvel {

struct ClosedTab
{
    QUrl address;
    bool was_private = false;
    // The private tab's profile, while it lives.
    QPointer<QWebEngineProfile> private_profile;
};

class ClosedTabs
{
public:
    // `private_profile` null: the tab was an ordinary one.
    void push(const QUrl &address, QWebEngineProfile *private_profile);
    // The latest entry, taken off the stack; an empty address when there
    // is none.
    ClosedTab take_last();
    // Replaces the stack with addresses of ordinary tabs.
    void replace(const QList<QUrl> &addresses);

    QList<QUrl> addresses() const;
    QList<QUrl> ordinary_addresses() const;

private:
    // An ordinary tab's entry has no profile.
    QList<ClosedTab> _entries;
};

} // namespace quorvel
