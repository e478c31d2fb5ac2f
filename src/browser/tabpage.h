// The page of a tab: the web engine's page with a hook on its console, so
// a program script running in the page can talk back (the one channel of
// the engine that every frame and script world reaches). Its alerts,
// confirms, prompts and leave-page questions go to its tab (TabDialogs),
// never to a window-wide dialog. It keeps track of whether it shares a
// window group with a local page, which then must not show it another
// local file. A link to another program is never let through: the engine
// would hand it to the desktop unasked.
#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

namespace quorvel {

class TabDialogs;

class TabPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    // Returns true for a message it took, which then stays out of the log.
    using ConsoleHook = std::function<bool(const QString &message)>;

    explicit TabPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    void set_console_hook(ConsoleHook hook) { _console_hook = std::move(hook); }
    // Sees each navigation first; false refuses it.
    using NavigationHook = std::function<bool(const QUrl &url, bool is_main_frame)>;
    void set_navigation_hook(NavigationHook hook) { _navigation_hook = std::move(hook); }
    // Without them (or once they are gone) every question is answered at
    // once, as if dismissed.
    void set_dialogs(TabDialogs *dialogs);

signals:
    // A link of this page would go to another program; it was held back,
    // for the user to decide.
    void external_link_requested(const QUrl &url);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;

private:
    ConsoleHook _console_hook;
    NavigationHook _navigation_hook;
    bool _shares_windows_with_local_page = false;
    QPointer<TabDialogs> _dialogs;
};

} // namespace quorvel
