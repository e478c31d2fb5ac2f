// What the URL bar makes of typed text, and how titles fit on a tab: plain
// functions, so the rules are testable without a window.
#pragma once

#include <QString>

namespace quorvel {

// The address to load for the URL bar's text, or an empty string when the
// text is blank. `search_url` is the window's search template; a template
// without "{}" falls back to the Google Search template.
QString address_for_input(const QString &typed, const QString &search_url);

// A tab's text for a page title: at most 25 code points, then "…", with the
// lock in front for a private tab.
QString tab_text_for_title(const QString &title, bool is_private);

// The empty string, "about:blank" and "about:home": never recorded,
// bookmarked from the current tab, or pushed on the closed-tab stack.
bool is_placeholder_address(const QString &address);

} // namespace quorvel
