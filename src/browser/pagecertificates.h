// A page's certificate errors. The engine's refusal of the main page's
// certificate becomes our warning page in the tab; a frame's or a
// resource's is refused with no page. For an error the engine lets the
// user override, the warning's own button accepts that one certificate for
// that host: the engine then remembers it in its profile, in memory only,
// until the program ends (a private profile keeps its own).
//
// The buttons lead to addresses holding a random token that only the
// warning page now shown in this tab knows; the tab takes them up only as
// that page's main-frame navigation. Any other page (another tab, a later
// page of this one, the same warning page brought back from the history)
// holds no live token, so nothing it does accepts a certificate.
#pragma once

#include "browser/certificatewarning.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

namespace quorvel {

class PageCertificates final : public QObject
{
    Q_OBJECT
public:
    // `go_home` shows the start page, for "Back to safety" with nothing to
    // go back to.
    PageCertificates(QWebEnginePage *page, std::function<void()> go_home);

    // Called for each navigation the page asks for; false: this took it
    // and the page must not load it.
    bool take_navigation(const QUrl &url, bool is_main_frame);

    // The address "Proceed" and "Back to safety" lead to while a warning
    // is shown; empty otherwise.
    QUrl proceed_address() const;

private:
    void _on_error(const QWebEngineCertificateError &error);
    void _on_load_finished(bool ok);
    void _show_warning();
    void _back_to_safety();

    QWebEnginePage *const _page;
    std::function<void()> _go_home;
    // The main page's refused certificate, until its load ends.
    QUrl _refused_url;
    CertificateWarning _refused;
    // While our warning is in the tab.
    QUrl _warned_url;
    CertificateWarning _warned;
    QString _token;
    // Every warning this tab showed, by its token, with its address.
    QHash<QString, QUrl> _issued;
    bool _showing = false;
    // Set by "Proceed": the certificate to accept when the engine asks
    // about that address again.
    QString _accept_host;
    QString _accept_fingerprint;
};

} // namespace quorvel
