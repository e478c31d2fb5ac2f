/*
 * Puts a link's address in the status bar and takes it away only if the bar still shows it.
 */
#include "browser/linkstatus.h"

#include <QStatusBar>

namespace quorvel {

LinkStatus::LinkStatus(QStatusBar *status_bar)
    : QObject(status_bar), _status_bar(status_bar)
{
}

void LinkStatus::show_link(const QString &url)
{
    if (url.isEmpty()) {
        clear();
        return;
    }
    _shown = url;
    _status_bar->showMessage(url);
}

void LinkStatus::clear()
{
    // Another message replaced it: leave that one.
    if (!_shown.isEmpty() && _status_bar->currentMessage() == _shown)
        _status_bar->clearMessage();
    _shown.clear();
}

} // namespace quorvel
