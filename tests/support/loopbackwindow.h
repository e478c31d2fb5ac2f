// A main window as a test drives it: on a fresh data folder (with its
// profile context) and a fresh web profile, searching with a custom engine
// on a loopback server, so that every address it opens stays on this
// machine. Made anew for each test function: prepare() in init(),
// close() in cleanup().
#pragma once

#include "loopbackserver.h"
#include "tempdatadir.h"

#include <QString>

#include <memory>

class QWebEngineProfile;

namespace quorvel {
class Browser;
}

class LoopbackWindow final
{
public:
    LoopbackWindow();
    ~LoopbackWindow();
    LoopbackWindow(const LoopbackWindow &) = delete;
    LoopbackWindow &operator=(const LoopbackWindow &) = delete;

    // Listened on and routed by the test, once for the whole program.
    LoopbackServer &server() { return _server; }
    QString url(const char *path) const;

    // A new data folder and web profile, no window yet.
    bool prepare();
    // The window ("quorvel": it opens the start page, a placeholder
    // address), shown and exposed; null when it could not be shown.
    quorvel::Browser *open(bool enable_history);
    // The window, the profile and the folder, in that order.
    void close();

    TempDataDir &data() { return *_data; }
    quorvel::ProfileContext &context() { return _data->context(); }
    const quorvel::DataLocations &locations() const { return _data->locations(); }
    QWebEngineProfile *profile() const { return _profile.get(); }
    quorvel::Browser *browser() const { return _browser.get(); }

private:
    LoopbackServer _server;
    std::unique_ptr<TempDataDir> _data;
    std::unique_ptr<QWebEngineProfile> _profile;
    std::unique_ptr<quorvel::Browser> _browser;
};
