// The context menu of a tab on the tab row: what acts on that tab, not on
// the current one (so far muting its sound).
#pragma once

class QMenu;
class QWidget;

namespace quorvel {

class BrowserTab;

// The menu for `tab`; the caller owns it and shows it.
QMenu *build_tab_row_menu(BrowserTab *tab, QWidget *parent = nullptr);

} // namespace quorvel
