#include "browser/backgroundrule.h"

#include "browser/sitelists.h"

BackgroundAction background_action(const BackgroundTabState &tab)
{
    if (is_media_host(tab.host))
        return BackgroundAction::PauseAndFreeze;
    if (tab.loading || tab.recently_audible)
        return BackgroundAction::Leave;
    if (is_static_host(tab.host))
        return BackgroundAction::Discard;
    return BackgroundAction::Freeze;
}
