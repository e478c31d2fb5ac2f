#include "browser/pagecertificates.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineHistory>

#include <utility>

namespace quorvel {

namespace {

// A reserved name (RFC 2606): were an address ever to get past the tab, it
// would reach no server.
const QString PROCEED_HOST = QStringLiteral("proceed.certificate.invalid");
const QString BACK_HOST = QStringLiteral("back.certificate.invalid");

QString new_token()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

QUrl token_address(const QString &host, const QString &token)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QLatin1Char('/') + token);
    return url;
}

} // namespace

PageCertificates::PageCertificates(QWebEnginePage *page, std::function<void()> go_home)
    : QObject(page), _page(page), _go_home(std::move(go_home))
{
    connect(page, &QWebEnginePage::certificateError, this, &PageCertificates::_on_error);
    connect(page, &QWebEnginePage::loadFinished, this, &PageCertificates::_on_load_finished);
}

QUrl PageCertificates::proceed_address() const
{
    return _showing ? token_address(PROCEED_HOST, _token) : QUrl();
}

bool PageCertificates::take_navigation(const QUrl &url, bool is_main_frame)
{
    const bool ours = url.host() == PROCEED_HOST || url.host() == BACK_HOST;
    if (!is_main_frame)
        return !ours;
    if (!ours) {
        // The warning's own load holds its live token; one brought back
        // from the history holds a dead one: the address it stood for is
        // asked for anew, which brings a live warning (or the page, if
        // accepted since). Any other page in the tab ends the warning.
        if (url.scheme() == QLatin1String("data")) {
            const QString text = QUrl::fromPercentEncoding(url.toEncoded());
            if (_showing && text.contains(_token))
                return true;
            for (auto it = _issued.cbegin(); it != _issued.cend(); ++it) {
                if (!text.contains(it.key()))
                    continue;
                const QUrl again = it.value();
                QTimer::singleShot(0, this, [this, again] { _page->load(again); });
                return false;
            }
        }
        _showing = false;
        _token.clear();
        return true;
    }
    const bool live = _showing && !_token.isEmpty() && url.path() == QLatin1Char('/') + _token;
    if (!live)
        return false;
    _showing = false;
    _token.clear();
    if (url.host() == BACK_HOST) {
        QTimer::singleShot(0, this, &PageCertificates::_back_to_safety);
        return false;
    }
    if (!_warned.overridable)
        return false;
    _accept_host = _warned.host;
    _accept_fingerprint = _warned.fingerprint;
    const QUrl target = _warned_url;
    QTimer::singleShot(0, this, [this, target] { _page->load(target); });
    return false;
}

void PageCertificates::_on_error(const QWebEngineCertificateError &error)
{
    QWebEngineCertificateError answer = error;
    const CertificateWarning warning = certificate_warning_for(error, QDateTime::currentDateTimeUtc());
    if (error.isOverridable() && !_accept_host.isEmpty() && warning.host == _accept_host
        && warning.fingerprint == _accept_fingerprint) {
        _accept_host.clear();
        _accept_fingerprint.clear();
        answer.acceptCertificate();
        return;
    }
    // Which load it belongs to shows once a load ends: the main page's
    // ends on this address.
    _refused_url = error.url();
    _refused = warning;
    answer.rejectCertificate();
}

void PageCertificates::_on_load_finished(bool ok)
{
    const QUrl refused = std::exchange(_refused_url, QUrl());
    if (ok || refused.isEmpty())
        return;
    if (_page->url() != refused && _page->requestedUrl() != refused)
        return;
    _warned_url = refused;
    _warned = _refused;
    // Not from inside the engine's report of the failed load.
    QTimer::singleShot(0, this, &PageCertificates::_show_warning);
}

void PageCertificates::_show_warning()
{
    _token = new_token();
    _issued.insert(_token, _warned_url);
    _showing = true;
    _page->setHtml(certificate_warning_html(_warned, token_address(PROCEED_HOST, _token),
                                            token_address(BACK_HOST, _token)),
                   _warned_url);
}

void PageCertificates::_back_to_safety()
{
    // The nearest earlier page that is not the refused address (nor our
    // warning for it), else the start page.
    QWebEngineHistory *history = _page->history();
    const QList<QWebEngineHistoryItem> items = history->backItems(history->count());
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const QUrl url = it->url();
        if (url.adjusted(QUrl::RemoveFragment) == _warned_url.adjusted(QUrl::RemoveFragment)
            || url.scheme() == QLatin1String("data"))
            continue;
        history->goToItem(*it);
        return;
    }
    if (_go_home)
        _go_home();
}

} // namespace quorvel
