/*
 * Adds the program's entries to a context menu the engine has already filled, and hands them back
 * for the caller to connect. "Save Image As…" goes right after the engine's own image entry when
 * one is found with another entry after it; otherwise it goes at the end. A separator and the
 * bookmark, ad and Inspect entries follow.
 */
#include "browser/pagecontextmenu.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

namespace {

// Matches on lower-cased text with '&' mnemonics removed, so "Save &Image" and "&Save image as…"
// both count.
bool is_save_image_entry(const QAction *action)
{
    QString text = action->text();
    if (text.isEmpty())
        return false;
    text = text.toLower();
    text.remove(QLatin1Char('&'));
    return text.contains(QLatin1String("save image"));
}

} // namespace

PageMenuEntries add_page_menu_entries(QMenu *menu, const PageMenuRequest &request)
{
    PageMenuEntries entries;

    if (request.media_url.isValid() && request.media_is_image) {
        entries.save_image = new QAction(QStringLiteral("Save Image As\u2026"), menu);
        const QList<QAction *> actions = menu->actions();
        QAction *before = nullptr;
        bool matched = false;
        for (int i = 0; i < actions.size(); ++i) {
            if (is_save_image_entry(actions[i])) {
                matched = true;
                // The entry after the match; when the match is last, this stays null and the new
                // entry is appended.
                before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
                break;
            }
        }
        if (matched && before)
            menu->insertAction(before, entries.save_image);
        else
            menu->addAction(entries.save_image);
    }

    menu->addSeparator();

    bool bookmarked = false;
    for (const auto &bookmark : request.bookmarks) {
        // One bookmark whose record matches the tab's address is enough to offer "Unbookmark"
        // instead.
        if (record_has_url(bookmark, request.page_url)) {
            bookmarked = true;
            break;
        }
    }
    if (bookmarked)
        entries.unbookmark = menu->addAction(QStringLiteral("Unbookmark"));
    else
        entries.bookmark = menu->addAction(QStringLiteral("Bookmark"));

    if (!request.adblock_host.isEmpty()) {
        // Ads allowed there: offer to block them again; blocked: offer to allow them.
        if (request.ads_allowed)
            entries.block_ads = menu->addAction(QStringLiteral("Block Ads on This Site"));
        else
            entries.allow_ads = menu->addAction(QStringLiteral("Allow Ads on This Site"));
    }

    // With developer tools already open for the tab, "Inspect" and its separator are left out.
    if (!request.has_devtools) {
        menu->addSeparator();
        entries.inspect = menu->addAction(QStringLiteral("Inspect"));
    }
    return entries;
}

} // namespace quorvel
