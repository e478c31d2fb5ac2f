#include "core/singleinstance.h"

#include "core/openrequest.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#if defined(Q_OS_UNIX)
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

constexpr int MAX_OPEN_CONNECTIONS = 8;
constexpr int CONNECTION_TIME_MS = 5000;

QString user_id()
{
#if defined(Q_OS_UNIX)
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The socket file's permissions keep other users out; on Linux the peer's
// user is also checked, which holds even where a folder's permissions do
// not (and guards the sender against a socket someone else planted).
bool peer_is_this_user(const QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size)
        != 0)
        return false;
    return peer.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace

QString instance_socket_name(const QString &data_dir)
{
    const QString canonical = QFileInfo(data_dir).canonicalFilePath();
    const QByteArray key = (user_id() + QLatin1Char('\n')
                            + (canonical.isEmpty() ? QDir::cleanPath(data_dir) : canonical))
                               .toUtf8();
    const QString name = QStringLiteral("quorvel-")
                       + QString::fromLatin1(
                             QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
#if defined(Q_OS_UNIX)
    // The runtime folder is the user's alone; the temporary folder is
    // shared, so there the name is all that keeps users apart.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder =
        !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(folder).filePath(name);
#else
    return name;
#endif
}

SingleInstance::SingleInstance(const QString &data_dir, QObject *parent)
    : QObject(parent),
      _socket_name(instance_socket_name(data_dir)),
      _lock_path(QDir(data_dir).filePath(QStringLiteral("instance.lock")))
{
}

SingleInstance::~SingleInstance()
{
#if defined(Q_OS_UNIX)
    if (_lock_fd >= 0)
        ::close(_lock_fd);
#endif
}

bool SingleInstance::_take_lock(bool *held_elsewhere)
{
    *held_elsewhere = false;
#if defined(Q_OS_UNIX)
    // An advisory lock of the kernel, not a lock file's contents: nothing
    // to sync to disk on every start, and nothing stale after a crash.
    const int fd = ::open(QFile::encodeName(_lock_path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held_elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    _lock_fd = fd;
    return true;
#else
    _lock = std::make_unique<QLockFile>(_lock_path);
    // Only a dead owner makes the lock stale, never its age: a browser may
    // run for weeks.
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0))
        return true;
    *held_elsewhere = _lock->error() == QLockFile::LockFailedError;
    return false;
#endif
}

SingleInstance::Role SingleInstance::claim()
{
    bool held_elsewhere = false;
    if (_take_lock(&held_elsewhere)) {
        _role = Role::Primary;
        // Holding the lock, this process owns the name: a socket file that
        // is there was left by a run that died.
        QLocalServer::removeServer(_socket_name);
        _server = new QLocalServer(this);
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        _server->setMaxPendingConnections(MAX_OPEN_CONNECTIONS);
        connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
        if (!_server->listen(_socket_name))
            qWarning("Quorvel: cannot listen on %s: %s", qPrintable(_socket_name),
                     qPrintable(_server->errorString()));
        return _role;
    }
    _role = held_elsewhere ? Role::Secondary : Role::Alone;
    return _role;
}

bool SingleInstance::hand_over(const QStringList &targets, int timeout_ms)
{
    const QByteArray message = encode_open_request(targets);
    if (message.isNull())
        return false;
    // The running program may have just taken the lock and not yet be
    // listening: try again until the time is up.
    const QDeadlineTimer deadline(timeout_ms);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_socket_name);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (!peer_is_this_user(&socket))
                return false;
            socket.write(message);
            while (socket.bytesToWrite() > 0) {
                if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            socket.disconnectFromServer();
            return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

QList<QStringList> SingleInstance::take_requests()
{
    return std::exchange(_requests, {});
}

void SingleInstance::_accept()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (_buffers.size() >= MAX_OPEN_CONNECTIONS || !peer_is_this_user(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        _buffers.insert(socket, QByteArray());
        // A sender that never finishes is dropped, so it holds nothing for long.
        QTimer::singleShot(CONNECTION_TIME_MS, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { _finish(socket); });
        _read(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            _finish(socket);
    }
}

void SingleInstance::_read(QLocalSocket *socket)
{
    auto buffer = _buffers.find(socket);
    if (buffer == _buffers.end())
        return;
    buffer->append(socket->readAll());
    if (buffer->size() > MAX_OPEN_REQUEST_BYTES) {
        _buffers.erase(buffer);
        socket->abort();
        socket->deleteLater();
    }
}

void SingleInstance::_finish(QLocalSocket *socket)
{
    _read(socket);
    const auto buffer = _buffers.find(socket);
    if (buffer == _buffers.end())
        return;
    const std::optional<QStringList> targets = decode_open_request(*buffer);
    _buffers.erase(buffer);
    socket->deleteLater();
    if (!targets)
        return;
    _requests.append(*targets);
    emit requests_arrived();
}

} // namespace quorvel
