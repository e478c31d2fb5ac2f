#include "adblock/easylist.h"

#include "adblock/adblockinterceptor.h"
#include "app/datalocations.h"
#include "app/userfiles.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebEngineProfile>

#include <optional>
#include <string_view>

const QUrl EASYLIST_URL(QStringLiteral("https://easylist.to/easylist/easylist.txt"));

namespace {

bool cache_is_fresh()
{
    const QFileInfo cache(EASYLIST_PATH);
    if (!cache.exists())
        return false;
    // A modification time in the future gives a negative age: still fresh.
    const qint64 age = QDateTime::currentSecsSinceEpoch() - cache.lastModified().toSecsSinceEpoch();
    return age < EASYLIST_MAX_AGE_SECS;
}

// One GET, waited for in a local event loop. Returns the body only when the
// whole of it arrived with a success status.
std::optional<QByteArray> fetch(const QUrl &url, int timeout_ms)
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Quorvel/1.0");
    // The cache holds the list's plain text byte for byte; asking for it
    // uncompressed keeps the client from handing back anything else.
    request.setRawHeader("Accept-Encoding", "identity");
    // Follows redirects, but never from https down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(timeout_ms);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    std::optional<QByteArray> body;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        body = reply->readAll();
    delete reply;
    return body;
}

} // namespace

void _download_easylist(const QUrl &list_url, int timeout_ms)
{
    if (cache_is_fresh())
        return;
    const std::optional<QByteArray> body = fetch(list_url, timeout_ms);
    if (!body)
        return;
    // Replaced only now that the whole body is here, through a temporary
    // file, so a broken transfer or a failed write keeps the old list.
    write_file_atomically(EASYLIST_PATH, *body);
}

std::unique_ptr<adblock::Engine> _load_adblock_engine(const QUrl &list_url, int timeout_ms)
{
    _download_easylist(list_url, timeout_ms);
    if (!QFileInfo::exists(EASYLIST_PATH))
        return nullptr;
    QFile file(EASYLIST_PATH);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Bytes that are not UTF-8 become replacement characters: a damaged
    // list costs the filters it damages, nothing more.
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray utf8 = text.toUtf8();

    adblock::FilterSet filters;
    filters.add_filters(std::string_view(utf8.constData(), size_t(utf8.size())));
    return std::make_unique<adblock::Engine>(std::move(filters));
}

bool install_adblock(QWebEngineProfile *profile, const QUrl &list_url, int timeout_ms)
{
    std::unique_ptr<adblock::Engine> engine = _load_adblock_engine(list_url, timeout_ms);
    if (!engine)
        return false;
    profile->setUrlRequestInterceptor(new AdBlockInterceptor(std::move(engine), profile));
    return true;
}

bool prepare_adblock(bool enabled, QWebEngineProfile *profile, const QUrl &list_url,
                     int timeout_ms)
{
    if (!enabled)
        return false;
    return install_adblock(profile, list_url, timeout_ms);
}
