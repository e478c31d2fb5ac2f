#include "blocker/easylist.h"

#include "blocker/adblockinterceptor.h"
#include "core/userfiles.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace quorvel {

const QUrl EASYLIST_URL(QStringLiteral("https://easylist.to/easylist/easylist.txt"));

namespace {

bool cache_is_fresh(const QString &cache_path)
{
    const QFileInfo cache(cache_path);
    if (!cache.exists())
        return false;
    // A modification time in the future gives a negative age: still fresh.
    const qint64 age = QDateTime::currentSecsSinceEpoch() - cache.lastModified().toSecsSinceEpoch();
    return age < EASYLIST_MAX_AGE_SECS;
}

// As many as the HTTP client follows by itself.
constexpr int MAX_REDIRECTS = 50;

// One GET, waited for in a local event loop, following redirects (but never
// from https down to plain http) within the one time limit. Returns the
// body only when the whole of it arrived with a success status.
//
// Redirects are followed here rather than by the client: on a busy machine
// its own following sometimes sent the first request a second time.
std::optional<QByteArray> fetch(QUrl url, int timeout_ms)
{
    QNetworkAccessManager network;
    const QDeadlineTimer time_left(timeout_ms);
    for (int redirects = 0; redirects <= MAX_REDIRECTS; ++redirects) {
        QNetworkRequest request(url);
        request.setRawHeader("User-Agent", "Quorvel/1.0");
        // The cache holds the list's plain text byte for byte; asking for it
        // uncompressed keeps the client from handing back anything else.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);

        QNetworkReply *reply = network.get(request);
        // No list is that large: stop before the body swamps the memory.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > EASYLIST_MAX_BYTES)
                reply->abort();
        });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline.start(int(time_left.remainingTime()));
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        deadline.stop();

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const bool ok = reply->error() == QNetworkReply::NoError;
        std::optional<QByteArray> body;
        if (ok && status >= 200 && status < 300)
            body = reply->readAll();
        delete reply;
        if (body)
            return body;
        if (!ok || status < 300 || status >= 400 || target.isEmpty())
            return std::nullopt;
        const QUrl next = url.resolved(target);
        const bool to_https = next.scheme() == QLatin1String("https");
        if (!to_https && (url.scheme() == QLatin1String("https")
                          || next.scheme() != QLatin1String("http")))
            return std::nullopt;
        url = next;
    }
    return std::nullopt;
}

bool has_nul(const char *bytes, std::size_t size)
{
    return std::memchr(bytes, '\0', size) != nullptr;
}

// A cache written before fetched bodies were checked may hold what a
// captive portal sent; hand-made lists without the header are still used.
bool looks_like_cached_list(const char *bytes, std::size_t size)
{
    if (has_nul(bytes, size))
        return false;
    const std::string_view text(bytes, size);
    const std::size_t first = text.find_first_not_of(" \t\r\n\xef\xbb\xbf");
    return first == std::string_view::npos || text[first] != '<';
}

// Reads the open list into the filter set as UTF-8 text. Start-up waits
// for this, so a valid list (the usual case) is read straight into the
// set's own buffer and kept there without any conversion: the set already
// takes CR LF and CR as line ends. Only a list with bytes that are not
// UTF-8 takes the long way through QString, which reads them as
// replacement characters: a damaged list costs the filters it damages,
// nothing more.
bool read_list_into(QFile &file, adblock::FilterSet &filters)
{
    // The cache is only ever replaced whole (a new file renamed over it),
    // so the open file keeps the size it has now.
    const qint64 size = std::max<qint64>(file.size(), 0);
    adblock::FilterSet::TextBuffer buffer = adblock::FilterSet::text_buffer(std::size_t(size));
    // A read that fails part-way leaves what came before it, as readAll would.
    const qint64 got = std::max<qint64>(file.read(buffer.get(), size), 0);
    file.close();
    if (!looks_like_cached_list(buffer.get(), std::size_t(got)))
        return false;

    if (QByteArrayView(buffer.get(), got).isValidUtf8()) {
        filters.add_filters(std::move(buffer), std::size_t(got));
        return true;
    }
    QString text = QString::fromUtf8(buffer.get(), got);
    buffer.reset();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray utf8 = text.toUtf8();
    filters.add_filters(std::string_view(utf8.constData(), size_t(utf8.size())));
    return true;
}

} // namespace

bool looks_like_fetched_list(const QByteArray &body)
{
    static const QByteArray bom = "\xef\xbb\xbf";
    const QByteArrayView text = body.startsWith(bom) ? QByteArrayView(body).sliced(bom.size())
                                                     : QByteArrayView(body);
    return text.startsWith("[Adblock") && body.size() <= EASYLIST_MAX_BYTES
        && !has_nul(body.constData(), std::size_t(body.size()));
}

void _download_easylist(const QString &cache_path, const QUrl &list_url, int timeout_ms)
{
    if (cache_is_fresh(cache_path))
        return;
    const std::optional<QByteArray> body = fetch(list_url, timeout_ms);
    if (!body || !looks_like_fetched_list(*body))
        return;
    // Replaced only now that the whole body is here, through a temporary
    // file, so a broken transfer or a failed write keeps the old list.
    write_file_atomically(cache_path, *body);
}

std::unique_ptr<adblock::Engine> _load_adblock_engine(const QString &cache_path,
                                                      const QUrl &list_url, int timeout_ms,
                                                      bool *list_unusable)
{
    _download_easylist(cache_path, list_url, timeout_ms);
    const QFileInfo cache(cache_path);
    if (!cache.exists())
        return nullptr;
    const auto unusable = [list_unusable] {
        if (list_unusable)
            *list_unusable = true;
        return nullptr;
    };
    // Checked before opening: a pipe would hold the open, a device would
    // never end.
    if (!cache.isFile() || cache.size() > EASYLIST_MAX_BYTES)
        return unusable();
    QFile file(cache.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    adblock::FilterSet filters;
    if (!read_list_into(file, filters))
        return unusable();
    return std::make_unique<adblock::Engine>(std::move(filters));
}

AdBlockInterceptor *install_adblock(QWebEngineProfile *profile, const QString &cache_path,
                                    const SiteAllowlist *allowlist, const QUrl &list_url,
                                    int timeout_ms, bool *list_unusable)
{
    std::unique_ptr<adblock::Engine> engine =
        _load_adblock_engine(cache_path, list_url, timeout_ms, list_unusable);
    if (!engine)
        return nullptr;
    auto *blocker = new AdBlockInterceptor(std::move(engine), profile, allowlist);
    profile->setUrlRequestInterceptor(blocker);
    return blocker;
}

AdBlockInterceptor *prepare_adblock(bool enabled, QWebEngineProfile *profile,
                                    const QString &cache_path, const SiteAllowlist *allowlist,
                                    const QUrl &list_url, int timeout_ms, bool *list_unusable)
{
    if (!enabled)
        return nullptr;
    return install_adblock(profile, cache_path, allowlist, list_url, timeout_ms, list_unusable);
}

} // namespace quorvel
