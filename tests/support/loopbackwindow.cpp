/*
 * Holds one test's browser window with the data folder and web profile it runs on. prepare() makes
 * the folder and profile fresh, open() builds and shows the window, and close(), which the
 * destructor also calls, tears them down.
 */
#include "loopbackwindow.h"

#include "browser/browser.h"

#include <QTest>
#include <QWebEngineProfile>

using namespace quorvel;

LoopbackWindow::LoopbackWindow() = default;

LoopbackWindow::~LoopbackWindow()
{
    close();
}

QString LoopbackWindow::url(const char *path) const
{
    return _server.url(QString::fromLatin1(path)).toString();
}

bool LoopbackWindow::prepare()
{
    close();
    _data = std::make_unique<TempDataDir>();
    _profile = std::make_unique<QWebEngineProfile>();
    return _data->isValid();
}

Browser *LoopbackWindow::open(bool enable_history)
{
    _browser.reset();
    _browser = std::make_unique<Browser>(_data->context(), QStringLiteral("__custom__"),
                                         QStringLiteral("quorvel"), false, false,
                                         url("/search?q={}"), _profile.get(), enable_history);
    _browser->show();
    if (!QTest::qWaitForWindowExposed(_browser.get()))
        return nullptr;
    return _browser.get();
}

void LoopbackWindow::close()
{
    // The window is built on the profile and on the folder's context, so it has to go before them.
    _browser.reset();
    _profile.reset();
    _data.reset();
}
