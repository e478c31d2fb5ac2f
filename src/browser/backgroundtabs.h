// Applies the background rule to a window's tabs: to every tab but the
// current one whenever the current tab changes, and to all of them while
// the window is minimised (all wake again when it is restored). A tab that
// is printing is left alone until its last PDF is written: the web engine
// aborts the whole process when a printing page is frozen or discarded. So
// is a tab whose page still waits for a dialog's answer, until it stops.
#pragma once

class QWebEngineView;

namespace quorvel {

class BrowserTab;
class TabWidget;

class BackgroundTabs final
{
public:
    // `tabs` outlives this.
    explicit BackgroundTabs(TabWidget *tabs) : _tabs(tabs) {}

    void _background_pass(int current_index);
    void _window_state_changed(bool minimised);

    static bool _is_static_site(const QWebEngineView *tab);
    static bool _is_media_site(const QWebEngineView *tab);
    static bool _is_tab_active(const QWebEngineView *tab);
    static void _pause_and_freeze(QWebEngineView *tab);
    static void _apply_background_rule(QWebEngineView *tab);

private:
    // The rule now, or once the tab's prints are done if it is still in
    // the background then.
    void _put_to_rest(BrowserTab *tab);
    bool _in_background(const BrowserTab *tab) const;

    TabWidget *const _tabs;
    bool _minimised = false;
};

} // namespace quorvel
