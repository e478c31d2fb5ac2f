// Applies the background rule to a window's tabs: to every tab but the
// current one whenever the current tab changes, and to all of them while
// the window is minimised (all wake again when it is restored).
#pragma once

class QTabWidget;
class QWebEngineView;

namespace quorvel {

class BackgroundTabs final
{
public:
    // `tabs` outlives this.
    explicit BackgroundTabs(QTabWidget *tabs) : _tabs(tabs) {}

    void _background_pass(int current_index);
    void _window_state_changed(bool minimised);

    static bool _is_static_site(const QWebEngineView *tab);
    static bool _is_media_site(const QWebEngineView *tab);
    static bool _is_tab_active(const QWebEngineView *tab);
    static void _pause_and_freeze(QWebEngineView *tab);
    static void _apply_background_rule(QWebEngineView *tab);

private:
    QTabWidget *const _tabs;
};

} // namespace quorvel
