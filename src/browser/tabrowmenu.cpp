#include "browser/tabrowmenu.h"

#include "browser/browsertab.h"
#include "browser/soundmark.h"

#include <QMenu>
#include <QPointer>
#include <QWebEnginePage>

namespace quorvel {

QMenu *build_tab_row_menu(BrowserTab *tab, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool muted = tab->page()->isAudioMuted();
    // The tab may close while its menu is open.
    const QPointer<BrowserTab> target = tab;
    menu->addAction(mute_entry_text(muted), menu, [target, muted] {
        if (target)
            target->page()->setAudioMuted(!muted);
    });
    return menu;
}

} // namespace quorvel
