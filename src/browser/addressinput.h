// What the URL bar makes of typed text, and how titles fit on a tab: plain
// functions, so the rules are testable without a window.
#pragma once

#include <QString>

namespace quorvel {

// The address to load for the URL bar's text, or an empty string when the
// text is blank. `search_url` is the window's search template; a template
// without "{}" falls back to the Google Search template. `home_dir` is what
// a leading "~" stands for in a local path.
//
// In this order:
// 1. text that starts with a scheme the engine opens ("http:", "https:",
//    "file:", "about:", "data:", "view-source:", "ftp:", in any case) opens
//    as typed;
// 2. a local path ("/…", "~", "~/…") opens as its "file://" address when it
//    exists, and is searched (encoded) when it does not;
// 3. "localhost", HOST:PORT and IPv4 or bracketed IPv6 addresses, each with
//    or without port and path, get "http://": such hosts serve plain HTTP;
// 4. one word (no dot, no blank) is searched as typed;
// 5. several words that make no address with a dotted host are searched,
//    encoded whole;
// 6. anything else gets "https://".
QString address_for_input(const QString &typed, const QString &search_url,
                          const QString &home_dir);

// A tab's text for a page title: at most 25 code points, then "…", with the
// lock in front for a private tab.
QString tab_text_for_title(const QString &title, bool is_private);

// The empty string, "about:blank" and "about:home": never recorded,
// bookmarked from the current tab, or pushed on the closed-tab stack.
bool is_placeholder_address(const QString &address);

} // namespace quorvel
