/*
 * Serves fixed HTTP replies on the loopback address. Routes map a path, with its query stripped,
 * to a Response, and route_login adds a header check that swaps in a refused reply. Each accepted
 * socket gets its own heap buffer of unread bytes. On readyRead every complete header block in
 * that buffer is parsed, logged as a Request and handed to _serve, which picks the route and
 * writes the reply, either at once or after delay_ms. The Response fields then shape the transfer:
 * cut short, paused, split in halves, or sent with or without Content-Length.
 */
#include "loopbackserver.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LoopbackServer::LoopbackServer(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &LoopbackServer::_on_new_connection);
}

bool LoopbackServer::listen(quint16 port)
{
    return _server.listen(QHostAddress::LocalHost, port);
}

QUrl LoopbackServer::url(const QString &path_and_query) const
{
    const QString scheme = _server.tls() ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path_and_query));
}

LoopbackServer::Response LoopbackServer::png_image()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    Response response;
    response.content_type = "image/png";
    // The buffer writes straight into response.body, so the encoded PNG ends up in the returned
    // Response.
    QBuffer buffer(&response.body);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return response;
}

void LoopbackServer::route(const QByteArray &path, const Response &response)
{
    // A second route for the same path replaces the first.
    _routes.insert(path, response);
}

void LoopbackServer::route(const QByteArray &path, const QByteArray &html)
{
    Response response;
    response.body = html;
    // The other fields keep their defaults: status 200, an HTML content type, no delay and a
    // Content-Length.
    _routes.insert(path, response);
}

void LoopbackServer::route_login(const QByteArray &path, const QByteArray &authorization,
                                 const Response &refused, const Response &response,
                                 const QByteArray &header)
{
    // The granted reply is routed like any other. The Login entry makes _serve swap in `refused`
    // when the header does not match.
    _routes.insert(path, response);
    _logins.insert(path, Login{header, authorization, refused});
}

int LoopbackServer::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const Request &request : _requests) {
        // Compared without the query, so a request for /a?x=1 counts for "/a".
        if (request.path.split('?').first() == path)
            ++count;
    }
    return count;
}

void LoopbackServer::_on_new_connection()
{
    // Drains every pending connection, because one signal can stand for several.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        // Holds the bytes read but not yet parsed. It is freed when the socket is destroyed, which
        // follows deleteLater on disconnect.
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Requests here carry no body; serve each complete header block
            // (keep-alive connections send several).
            for (;;) {
                const int end = buffer->indexOf("\r\n\r\n");
                // There is no complete header block yet: the partial bytes stay in the buffer
                // until more arrive.
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                // Drops the block and its blank line (4 bytes), so the next turn of the loop sees
                // the next request on a keep-alive connection.
                buffer->remove(0, end + 4);
                const QList<QByteArray> lines = head.split('\n');
                // trimmed() removes the trailing \r. value() turns a missing method or path into
                // an empty array.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                Request request;
                request.method = first.value(0);
                request.path = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    // Lines without a colon, or starting with one, are ignored. Names are
                    // lower-cased so the login header matches in any case, and a repeated name
                    // keeps its last value.
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                               lines[i].mid(colon + 1).trimmed());
                }
                // Logged before it is served, so requestCount sees it even while the reply is
                // delayed.
                _requests.append(request);
                _serve(socket, request);
            }
        });
    }
}

void LoopbackServer::_serve(QTcpSocket *socket, const Request &request)
{
    const QByteArray path = request.path.split('?').first();
    Response response;
    if (_routes.contains(path)) {
        response = _routes.value(path);
    } else if (_routes.contains("*")) {
        response = _routes.value("*");
    } else {
        response.status = 404;
        response.body = "not found";
    }
    // Checked after routing, on the exact path only, comparing bytes. A missing header reads as
    // empty, so it is refused unless `authorization` is empty.
    const auto login = _logins.constFind(path);
    if (login != _logins.cend() && request.headers.value(login->header) != login->authorization)
        response = login->refused;

    // The reply may run later from a timer; the QPointer lets it notice that the socket was
    // deleted after a disconnect.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, response] {
        if (!guard)
            return;
        // The reason phrase is always "X"; only the number varies.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        head += "Content-Type: " + response.content_type + "\r\n";
        for (const auto &header : response.headers)
            head += header.first + ": " + header.second + "\r\n";
        // Keep-alive only when the length is announced and the whole body follows. A body without
        // a length, or one cut short, can only be ended by closing.
        const bool whole = response.send_length && response.cut_after < 0;
        if (response.send_length)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += whole ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        guard->write(head);
        // Writes the first cut_after bytes (all of them if the body is shorter) after a header
        // that may announce the full length, then closes.
        if (response.cut_after >= 0) {
            guard->write(response.body.left(response.cut_after));
            guard->flush();
            guard->disconnectFromHost();
            return;
        }
        if (response.pause_after >= 0) {
            // Capped at the body size: pause_after 100 with a 40-byte body sends all 40 now and an
            // empty rest after the pause.
            const int first = int(qMin<qsizetype>(response.pause_after, response.body.size()));
            guard->write(response.body.left(first));
            guard->flush();
            QTimer::singleShot(response.pause_ms, guard, [guard, response, first, whole] {
                if (!guard)
                    return;
                guard->write(response.body.mid(first));
                if (!whole)
                    guard->disconnectFromHost();
            });
            return;
        }
        if (!response.send_length && response.chunk_delay_ms > 0) {
            // Splits the body at half its size, rounded down (5 of 11 bytes). Closing the
            // connection after the second half marks the end of the body.
            const int half = int(response.body.size() / 2);
            guard->write(response.body.left(half));
            guard->flush();
            QTimer::singleShot(response.chunk_delay_ms, guard, [guard, response, half] {
                if (!guard)
                    return;
                guard->write(response.body.mid(half));
                guard->disconnectFromHost();
            });
            return;
        }
        guard->write(response.body);
        if (!whole)
            guard->disconnectFromHost();
    };
    // The delay timer is parented to the socket, so it is dropped if the socket goes first.
    if (response.delay_ms > 0)
        QTimer::singleShot(response.delay_ms, socket, send);
    else
        send();
}
