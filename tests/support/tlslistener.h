// The loopback server's listening socket: plain TCP, or, once given a
// certificate and key, TLS on every connection it accepts (the handshake
// runs before the first request is read; what is written waits for it).
#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

class TlsListener final : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    void use_tls(const QSslConfiguration &configuration)
    {
        _configuration = configuration;
        _tls = true;
    }
    bool tls() const { return _tls; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration _configuration;
    bool _tls = false;
};
