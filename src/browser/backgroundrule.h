// What becomes of a tab the user is not looking at: the rule that decides,
// from the tab's site and activity, whether it is paused and frozen, left
// alone, discarded or frozen. Kept free of any window so the order of its
// checks can be shown with a made-up tab.
#pragma once

#include <QString>

enum class BackgroundAction {
    PauseAndFreeze, // pause its media, then request Frozen
    Leave,          // still loading or recently audible: keep its state
    Discard,        // request Discarded
    Freeze,         // request Frozen
};

// What the rule looks at in a tab.
struct BackgroundTabState
{
    QString host;              // host of the tab's address, any case
    bool loading = false;      // the page is loading
    bool recently_audible = false;
};

// Media first (even a loading or playing media tab is paused), then
// activity, then the static list; everything else is frozen.
BackgroundAction background_action(const BackgroundTabState &tab);
