#include "browser/tabpage.h"

#include "browser/tabdialogs.h"

namespace quorvel {

TabPage::TabPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

void TabPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                       const QString &message, int line, const QString &source)
{
    if (_console_hook && _console_hook(message))
        return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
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
