#include "tlslistener.h"

#include <QSslSocket>

void TlsListener::incomingConnection(qintptr descriptor)
{
    if (!_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(_configuration);
    // A client that refuses the certificate ends the handshake: nothing of
    // it reaches the server's log.
    connect(socket, &QSslSocket::errorOccurred, socket, &QSslSocket::disconnectFromHost);
    socket->startServerEncryption();
    addPendingConnection(socket);
}
