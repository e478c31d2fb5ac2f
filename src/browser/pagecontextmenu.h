// The program's own entries in a page's context menu, added to the web
// engine's standard menu: "Save Image As…" beside the engine's own image
// entry, "Bookmark" or "Unbookmark" for the page, "Allow Ads on This Site"
// or "Block Ads on This Site" for its host while the ad blocker filters the
// tab, and "Inspect" while the tab has no developer tools open. Built
// without showing the menu, so the order of the entries can be checked on
// its own.
#pragma once

#include "core/recordlist.h"

#include <QString>
#include <QUrl>

class QAction;
class QMenu;

namespace quorvel {

struct PageMenuRequest
{
    QUrl media_url;           // the clicked spot's media address, if any
    bool media_is_image = false;
    QString page_url;         // the tab's address in text form
    RecordList bookmarks;     // as read from the bookmarks file
    bool has_devtools = false;
    // The page's host when the ad blocker filters the tab (else empty, and
    // no entry), and whether the user allowed ads there.
    QString adblock_host;
    bool ads_allowed = false;
};

// The entries that were added (null when not added), for the caller to
// connect; each is owned by the menu.
struct PageMenuEntries
{
    QAction *save_image = nullptr;
    QAction *bookmark = nullptr;
    QAction *unbookmark = nullptr;
    QAction *allow_ads = nullptr;
    QAction *block_ads = nullptr;
    QAction *inspect = nullptr;
};

PageMenuEntries add_page_menu_entries(QMenu *menu, const PageMenuRequest &request);

} // namespace quorvel
