// What becomes of a tab the user is not looking at: the rule that decides,
// from the tab's site and activity, whether it is paused and frozen, left
// alone, discarded or frozen. Kept free of any window so the order of its
// checks can be shown with a made-up tab.
#pragma once

namespace quorvel {

enum class BackgroundAction {
    PauseAndFreeze, // pause its media, then request Frozen
    Leave,          // keep whatever state it is in
    Discard,        // request Discarded
    Freeze,         // request Frozen
};

// What the rule looks at in a tab.
struct BackgroundTabState
{
    bool media_site = false;  // its host is on the media list
    bool active = false;      // loading, or recently audible
    bool static_site = false; // its host is on the static list
};

// Media first (a loading or playing media tab is paused all the same), then
// activity, then the static list; every other tab is frozen.
BackgroundAction background_action(const BackgroundTabState &tab);

} // namespace quorvel
