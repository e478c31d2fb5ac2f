// A small HTTP/1.1 (or HTTPS) server on 127.0.0.1 for tests: fixed responses by path,
// with optional delays, bodies cut off mid-transfer and bodies without a
// length, and a log of the requests it saw.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include "tlslistener.h"

class LoopbackServer final : public QObject
{
    Q_OBJECT
public:
    struct Response
    {
        int status = 200;
        QByteArray content_type = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delay_ms = 0;         // wait before answering
        int cut_after = -1;       // close the connection after this many body bytes
        bool send_length = true;  // false: no Content-Length, body ends with the connection
        int chunk_delay_ms = 0;   // with !send_length: pause between two halves of the body
        int pause_after = -1;     // send this many body bytes, wait pause_ms, send the rest
        int pause_ms = 0;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
    };

    explicit LoopbackServer(QObject *parent = nullptr);

    // Port 0: any free port. A fixed port serves host names that a private
    // hosts file maps to the loopback address, which carry no port.
    bool listen(quint16 port = 0);
    // Serves HTTPS with this certificate and key instead; url() then
    // begins with https://.
    void use_tls(const QSslConfiguration &configuration) { _server.use_tls(configuration); }
    quint16 port() const { return _server.serverPort(); }
    QUrl url(const QString &path_and_query = QStringLiteral("/")) const;

    // Path without query; "*" answers every path not routed otherwise.
    void route(const QByteArray &path, const Response &response);
    void route(const QByteArray &path, const QByteArray &html);
    // `response` only for requests whose `header` (lower case) is exactly
    // `authorization`; every other request gets `refused` (a 401 with its
    // WWW-Authenticate header, or a proxy's 407, as the test gives it).
    void route_login(const QByteArray &path, const QByteArray &authorization,
                     const Response &refused, const Response &response,
                     const QByteArray &header = "authorization");
    // A small real image (a PNG the web engine decodes and lays out).
    static Response png_image();

    const QList<Request> &requests() const { return _requests; }
    int requestCount(const QByteArray &path) const;
    void clearRequests() { _requests.clear(); }

private:
    void _on_new_connection();
    void _serve(QTcpSocket *socket, const Request &request);

    TlsListener _server;
    QHash<QByteArray, Response> _routes;
    struct Login
    {
        QByteArray header;
        QByteArray authorization;
        Response refused;
    };
    QHash<QByteArray, Login> _logins;
    QList<Request> _requests;
};
