#include "core/singleinstance.h"

#include "core/openrequest.h"
#include "core/privatefiles.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

constexpr int CONNECTION_TIME_MS = 5000;

QString user_id()
{
#if defined(Q_OS_UNIX)
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// A name of its own for each user and data folder, for places several of
// them share (the runtime folder, Windows' pipe names).
QString socket_name_for(const QString &data_dir)
{
    const QString canonical = QFileInfo(data_dir).canonicalFilePath();
    const QByteArray key = (user_id() + QLatin1Char('\n')
                            + (canonical.isEmpty() ? QDir::cleanPath(data_dir) : canonical))
                               .toUtf8();
    return QStringLiteral("quorvel-")
         + QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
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

// Whether the sender still waits for its answer. One that gave up (its
// time ran out while this program was stopped or busy) has told its user
// the hand-off failed, so its addresses must not open behind their back.
bool sender_waits(const QLocalSocket *socket)
{
#if defined(Q_OS_UNIX)
    const int fd = int(socket->socketDescriptor());
    if (fd < 0)
        return false;
    char byte = 0;
    // End of stream (0) means the sender closed its side.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
#else
    return socket->state() == QLocalSocket::ConnectedState;
#endif
}

#if defined(Q_OS_UNIX)

constexpr qint64 MAX_PUBLISHED_PATH_BYTES = 4096;
const QString SOCKET_FILE_NAME = QStringLiteral("instance.socket");

bool fits_socket_address(const QString &path)
{
    return size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

// The places the owner may listen, best first: each in a folder no other
// user can write to.
QStringList socket_places(const QString &data_dir)
{
    QStringList places;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (is_private_folder(runtime))
        places << QDir(runtime).filePath(socket_name_for(data_dir));
    if (is_private_folder(data_dir))
        places << QDir(data_dir).filePath(SOCKET_FILE_NAME);
    return places;
}

// A private folder in the temporary folder for the socket: the one an
// earlier run made and named, when it is still the user's alone, else a
// new one. Empty when none can be made.
QString temporary_socket_folder(const QString &earlier_socket)
{
    const QString prefix = QDir(QDir::tempPath()).filePath(QStringLiteral("quorvel-"));
    const QString earlier = QFileInfo(earlier_socket).absolutePath();
    if (earlier.startsWith(prefix) && !earlier.mid(prefix.size()).contains(QLatin1Char('/'))
        && is_private_folder(earlier) && !QFileInfo(earlier).isSymLink())
        return earlier;
    QByteArray name = QFile::encodeName(prefix) + "XXXXXX";
    // mkdtemp makes the folder the user's only.
    if (!::mkdtemp(name.data()))
        return {};
    return QFile::decodeName(name);
}

QString read_published_path(int fd)
{
    QByteArray bytes(MAX_PUBLISHED_PATH_BYTES, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (got <= 0 || !bytes.left(got).endsWith('\n'))
        return {};
    return QFile::decodeName(bytes.left(got - 1));
}

#endif

} // namespace

SingleInstance::SingleInstance(const QString &data_dir, QObject *parent)
    : QObject(parent),
      _data_dir(data_dir),
      _lock_path(QDir(data_dir).filePath(QStringLiteral("instance.lock")))
{
}

SingleInstance::~SingleInstance()
{
#if defined(Q_OS_UNIX)
    if (_server) {
        _server->close(); // removes the socket file
        if (!_own_socket_folder.isEmpty())
            QDir().rmdir(_own_socket_folder);
    }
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
                          O_RDWR | O_CREAT | O_CLOEXEC, PRIVATE_FILE_MODE);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *held_elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    // An older version made it readable by others.
    ::fchmod(fd, PRIVATE_FILE_MODE);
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
    if (!_take_lock(&held_elsewhere)) {
        _role = held_elsewhere ? Role::Secondary : Role::Alone;
        return _role;
    }
    _role = Role::Primary;
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    _server->setMaxPendingConnections(MAX_OPEN_CONNECTIONS);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_accept);
    _listen();
    if (_socket_path.isEmpty())
        qWarning("Quorvel: cannot listen for later starts: %s",
                 qPrintable(_server->errorString()));
    return _role;
}

#if defined(Q_OS_UNIX)

void SingleInstance::_listen()
{
    // What an earlier run left named is read before it is cleared: a later
    // start must never find a place this run does not listen on.
    const QString earlier = read_published_path(_lock_fd);
    if (::ftruncate(_lock_fd, 0) != 0)
        return;
    const auto listen_at = [this](const QString &place) {
        if (!fits_socket_address(place))
            return false;
        // Holding the lock, this process owns the place: a socket file that
        // is there was left by a run that died, and nobody else can write
        // in the folder.
        QLocalServer::removeServer(place);
        return _server->listen(place);
    };
    for (const QString &place : socket_places(_data_dir)) {
        if (listen_at(place)) {
            _socket_path = place;
            break;
        }
    }
    if (_socket_path.isEmpty()) {
        const QString folder = temporary_socket_folder(earlier);
        const QString place = QDir(folder).filePath(SOCKET_FILE_NAME);
        if (!folder.isEmpty() && listen_at(place)) {
            _socket_path = place;
            _own_socket_folder = folder;
        } else if (!folder.isEmpty() && folder != QFileInfo(earlier).absolutePath()) {
            QDir().rmdir(folder);
        }
    }
    if (_socket_path.isEmpty())
        return;
    const QByteArray published = QFile::encodeName(_socket_path) + '\n';
    if (::pwrite(_lock_fd, published.constData(), size_t(published.size()), 0)
        != published.size()) {
        qWarning("Quorvel: cannot name the socket in %s", qPrintable(_lock_path));
    }
}

QString SingleInstance::_published_socket_path() const
{
    const int fd = ::open(QFile::encodeName(_lock_path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    QString path;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        path = read_published_path(fd);
    ::close(fd);
    // Whoever could write the lock file, the socket must be where no other
    // user can have put it.
    if (!path.startsWith(QLatin1Char('/')) || !is_private_folder(QFileInfo(path).absolutePath()))
        return {};
    return path;
}

#else

void SingleInstance::_listen()
{
    const QString name = socket_name_for(_data_dir);
    QLocalServer::removeServer(name);
    if (_server->listen(name))
        _socket_path = name;
}

QString SingleInstance::_published_socket_path() const
{
    return socket_name_for(_data_dir);
}

#endif

bool SingleInstance::hand_over(const QStringList &targets, int timeout_ms)
{
    const QByteArray message = encode_open_request(targets);
    if (message.isNull())
        return false;
    const QDeadlineTimer deadline(timeout_ms);
    const auto remaining = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    // The running program may have just taken the lock and not yet be
    // listening: try again until the time is up.
    while (true) {
        const QString path = _published_socket_path();
        QLocalSocket socket;
        if (!path.isEmpty()) {
            socket.connectToServer(path);
            socket.waitForConnected(remaining());
        }
        if (socket.state() == QLocalSocket::ConnectedState) {
            if (!peer_is_this_user(&socket))
                return false;
            socket.write(message);
            while (socket.bytesToWrite() > 0) {
                if (!socket.waitForBytesWritten(remaining()))
                    return false;
            }
            // Done only on the owner's word: a stopped or hung owner, or one
            // that refused the message, is a failure to report.
            while (!socket.canReadLine()) {
                if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired()
                    || !socket.waitForReadyRead(remaining()))
                    return false;
            }
            return socket.readLine() == OPEN_REQUEST_TAKEN;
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

SingleInstance::Connection *SingleInstance::_connection(QLocalSocket *socket)
{
    for (Connection &connection : _connections) {
        if (connection.socket == socket)
            return &connection;
    }
    return nullptr;
}

void SingleInstance::_accept()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (!peer_is_this_user(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The oldest has had the most time to say something.
        if (_connections.size() >= MAX_OPEN_CONNECTIONS)
            _drop(_connections.first().socket);
        _connections.append({socket, QByteArray()});
        // A sender that never finishes is dropped, so it holds nothing for long.
        QTimer::singleShot(CONNECTION_TIME_MS, socket, [this, socket] { _drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
        // A sender that goes before its message was taken has given up.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { _drop(socket); });
        _read(socket);
    }
}

void SingleInstance::_read(QLocalSocket *socket)
{
    Connection *connection = _connection(socket);
    if (!connection)
        return;
    connection->received.append(socket->readAll());
    if (connection->received.size() > MAX_OPEN_REQUEST_BYTES) {
        _drop(socket);
        return;
    }
    if (ends_open_request(connection->received))
        _take(socket, connection->received);
}

void SingleInstance::_take(QLocalSocket *socket, const QByteArray &message)
{
    const std::optional<QStringList> targets = decode_open_request(message);
    if (!targets || !sender_waits(socket)) {
        _drop(socket);
        return;
    }
    _forget(socket);
    _requests.append(*targets);
    emit requests_arrived();
    // The answer goes out once the targets are queued (and, in the window,
    // opened); the sender closes its side when it has read it.
    socket->write(OPEN_REQUEST_TAKEN);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(CONNECTION_TIME_MS, socket, [socket] { socket->abort(); });
}

void SingleInstance::_forget(QLocalSocket *socket)
{
    _connections.removeIf([socket](const Connection &c) { return c.socket == socket; });
    disconnect(socket, nullptr, this, nullptr);
}

void SingleInstance::_drop(QLocalSocket *socket)
{
    if (!_connection(socket))
        return;
    _forget(socket);
    socket->abort();
    socket->deleteLater();
}

} // namespace quorvel
