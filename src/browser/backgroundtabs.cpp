#include "browser/backgroundtabs.h"

#include "browser/backgroundrule.h"
#include "browser/browsertab.h"
#include "browser/pdfprintqueue.h"
#include "browser/sitelists.h"
#include "browser/tabdialogs.h"
#include "browser/tabwidget.h"
#include "search/pagescripts.h"

#include <QWebEnginePage>

namespace quorvel {

bool BackgroundTabs::_is_static_site(const QWebEngineView *tab)
{
    return is_static_host(tab->url().host());
}

bool BackgroundTabs::_is_media_site(const QWebEngineView *tab)
{
    return is_media_host(tab->url().host());
}

bool BackgroundTabs::_is_tab_active(const QWebEngineView *tab)
{
    return tab->page()->isLoading() || tab->page()->recentlyAudible();
}

void BackgroundTabs::_pause_and_freeze(QWebEngineView *tab)
{
    // Not awaited: the freeze is requested right after the script is handed
    // over, and the page runs it first.
    tab->page()->runJavaScript(PAUSE_MEDIA_JS());
    tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void BackgroundTabs::_apply_background_rule(QWebEngineView *tab)
{
    BackgroundTabState state;
    state.media_site = _is_media_site(tab);
    state.active = _is_tab_active(tab);
    state.static_site = _is_static_site(tab);
    switch (background_action(state)) {
    case BackgroundAction::PauseAndFreeze:
        _pause_and_freeze(tab);
        break;
    case BackgroundAction::Leave:
        break;
    case BackgroundAction::Discard:
        // The engine refuses this for a visible page; that is accepted.
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        break;
    case BackgroundAction::Freeze:
        tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
        break;
    }
}

void BackgroundTabs::_put_to_rest(BrowserTab *tab)
{
    // A page whose call for a dialog's answer is still on the stack (the
    // tab was left while it waited) is put to rest once that call has
    // returned: discarding it there would delete the engine's page under
    // the call.
    if (TabDialogs *dialogs = tab->dialogs(); dialogs && dialogs->waiting()) {
        QObject::connect(
            dialogs, &TabDialogs::released, tab,
            [this, tab] {
                if (_in_background(tab))
                    _put_to_rest(tab);
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    if (!tab->has_pending_prints()) {
        _apply_background_rule(tab);
        return;
    }
    // Each pass while it prints adds a wait; the rule gives the same state
    // however often it runs.
    QObject::connect(
        tab->print_queue(), &PdfPrintQueue::drained, tab,
        [this, tab] {
            if (_in_background(tab))
                _apply_background_rule(tab);
        },
        Qt::SingleShotConnection);
}

bool BackgroundTabs::_in_background(const BrowserTab *tab) const
{
    return _minimised || _tabs->current_tab() != tab;
}

void BackgroundTabs::_background_pass(int current_index)
{
    const BrowserTab *current = _tabs->tab_at(current_index);
    for (BrowserTab *tab : _tabs->all()) {
        if (tab != current)
            _put_to_rest(tab);
    }
}

void BackgroundTabs::_window_state_changed(bool minimised)
{
    _minimised = minimised;
    for (BrowserTab *tab : _tabs->all()) {
        if (minimised)
            _put_to_rest(tab);
        else
            tab->page()->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    }
}

} // namespace quorvel
