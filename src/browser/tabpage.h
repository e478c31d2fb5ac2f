// The page of a tab: the web engine's page with a hook on its console, so
// a program script running in the page can talk back (the one channel of
// the engine that every frame and script world reaches). It keeps track of
// whether it shares a window group with a local page, which then must not
// show it another local file.
#pragma once

#include <QWebEnginePage>

#include <functional>

namespace quorvel {

class TabPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    // Returns true for a message it took, which then stays out of the log.
    using ConsoleHook = std::function<bool(const QString &message)>;

    explicit TabPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    void set_console_hook(ConsoleHook hook) { _console_hook = std::move(hook); }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int line, const QString &source) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    ConsoleHook _console_hook;
    bool _shares_windows_with_local_page = false;
};

} // namespace quorvel
