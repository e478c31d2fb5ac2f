/*
 * Turns a tab's media, activity and static flags into one background action, with the first
 * matching check deciding.
 */
#include "browser/backgroundrule.h"

namespace quorvel {

BackgroundAction background_action(const BackgroundTabState &tab)
{
    if (tab.media_site)
        return BackgroundAction::PauseAndFreeze;
    // Checked before the static list, so a loading or audible static site is left alone rather
    // than discarded.
    if (tab.active)
        return BackgroundAction::Leave;
    if (tab.static_site)
        return BackgroundAction::Discard;
    return BackgroundAction::Freeze;
}

} // namespace quorvel
