// What a page showing a local file (a file:// address, such as a downloaded
// .html opened from the command line) may reach of the user's other files.
// The web engine lets such a page read every file: fetch, XHR and frames of
// any file:// address, and full access to any window that shows one. The
// engine's own switch for this also stops a local page's own images and
// styles from showing, so the program decides here instead, request by
// request and navigation by navigation; the profiles' request interceptors
// and the tabs' pages apply it.
#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInfo>

namespace quorvel {

// Whether a request of a page may go ahead, in this order:
// 1. an address other than file:// is not this rule's business: yes;
// 2. a main frame is a navigation, which the user makes too: yes (a page
//    that could read the new document is held back by the navigation
//    rule below);
// 3. what is only shown, never handed to the page's script as data
//    (images, style sheets, fonts, media, favicons): yes;
// 4. a script: only from the folder of the page (`first_party`) or below,
//    since a script request also imports a JSON file as data;
// 5. everything else (fetch and XHR, frames, objects and plugin data,
//    workers, prefetches, pings, and kinds unknown): no.
bool is_local_file_request_allowed(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type,
                                   const QUrl &first_party);

// Whether a page may show `url` in its main frame. A page that opened a
// window while it showed a local file, or that such a page (or one opened
// by it, and so on) opened, is in one window group with a local page,
// whose script can read every document of the group that shows a file:
// such a page shows no local file but the one it shows now (a reload).
bool is_local_file_navigation_allowed(const QUrl &url, const QUrl &current,
                                      bool shares_windows_with_local_page);

} // namespace quorvel
