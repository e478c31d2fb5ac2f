#include "browser/tabpage.h"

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

} // namespace quorvel
