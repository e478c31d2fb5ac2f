// The address of the link under the pointer, shown in a status bar while
// the pointer is on the link. Leaving the link takes away only this
// address: a message that came after it (a load's progress, a saved PDF)
// stays.
#pragma once

#include <QObject>
#include <QString>

class QStatusBar;

namespace quorvel {

class LinkStatus final : public QObject
{
    Q_OBJECT
public:
    // A child of `status_bar`.
    explicit LinkStatus(QStatusBar *status_bar);

    // The link's whole address as the page reports it; empty: the pointer
    // left the link.
    void show_link(const QString &url);
    // What was shown goes (another tab came to the front).
    void clear();

private:
    QStatusBar *const _status_bar;
    QString _shown;
};

} // namespace quorvel
