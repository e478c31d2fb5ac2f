#include "browser/tabpage.h"

#include "browser/externallink.h"
#include "browser/tabdialogs.h"
#include "core/localfiles.h"

namespace quorvel {

TabPage::TabPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

void TabPage::set_dialogs(TabDialogs *dialogs)
{
    _dialogs = dialogs;
}

void TabPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                       const QString &message, int line, const QString &source)
{
    if (_console_hook && _console_hook(message))
        return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

bool TabPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool is_main_frame)
{
    if (_navigation_hook && !_navigation_hook(url, is_main_frame))
        return false;
    // Whatever frame asks, and however: accepting it is what makes the
    // engine open the desktop's program.
    if (is_external_link(url)) {
        emit external_link_requested(url);
        return false;
    }
    // Frames of local files never load (the profile's interceptor refuses
    // them); the main frame is this page's to decide.
    if (is_main_frame
        && !is_local_file_navigation_allowed(url, this->url(), _shares_windows_with_local_page))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
}

QWebEnginePage *TabPage::createWindow(WebWindowType type)
{
    QWebEnginePage *opened = QWebEnginePage::createWindow(type);
    // Both ends: the opened page can be read by its opener, and it can read
    // its opener, whatever either shows later.
    if (url().isLocalFile() || _shares_windows_with_local_page) {
        _shares_windows_with_local_page = true;
        if (auto *tab_page = qobject_cast<TabPage *>(opened))
            tab_page->_shares_windows_with_local_page = true;
    }
    return opened;
}

void TabPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (_dialogs)
        _dialogs->ask(PageDialogKind::Alert, securityOrigin, msg);
}

bool TabPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    const PageDialogKind kind = PageDialogRules::confirm_kind(msg);
    if (!_dialogs)
        return PageDialogRules::dismissed_answer(kind);
    return _dialogs->ask(kind, securityOrigin, msg);
}

bool TabPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                               const QString &defaultValue, QString *result)
{
    if (!_dialogs)
        return false;
    return _dialogs->ask(PageDialogKind::Prompt, securityOrigin, msg, defaultValue, result);
}

} // namespace quorvel
