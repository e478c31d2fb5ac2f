// One running program per data folder. The first start takes a lock on a
// file in the data folder for as long as it runs and listens on a local
// socket; a later start finds the lock taken and hands its addresses over
// the socket instead of starting a second browser on the same files. The
// lock dies with its owner (on Unix it is the kernel's, released when the
// process ends however it ends), and the new owner replaces the socket file
// a crashed run left.
//
// On Unix the socket lives only where no other user can plant or remove a
// file: the user's runtime folder when it is really the user's (owned, no
// access for others), else the data folder, else, when that path is too
// long for a socket address, a private folder of its own in the temporary
// folder. The owner writes the socket's path into the lock file, so a
// later start never computes a place another user could take first.
//
// A hand-off succeeds only when the running program says it took the
// message; anything else (no answer in time, a stopped or hung owner, a
// refused message) is a failure the second start reports.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace quorvel {

class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process runs the browser and listens
        Secondary, // another process runs it: hand over and end
        Alone,     // no lock could be taken (e.g. a read-only folder)
    };

    // Connections held open at once; a newer one pushes out the oldest, so
    // a program that keeps connections open cannot shut out the rest.
    static constexpr int MAX_OPEN_CONNECTIONS = 8;

    explicit SingleInstance(const QString &data_dir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or finds it held; as Primary also starts listening.
    Role claim();
    Role role() const { return _role; }

    // Where this process listens (empty when it does not).
    QString socket_path() const { return _socket_path; }

    // Sends the targets (none: a new tab) to the running program and waits
    // for its word that it took them; false when that did not come within
    // `timeout_ms`.
    bool hand_over(const QStringList &targets, int timeout_ms = 5000);

    // Requests that arrived, oldest first; taking them empties the queue.
    QList<QStringList> take_requests();

signals:
    void requests_arrived();

private:
    struct Connection
    {
        QLocalSocket *socket = nullptr;
        QByteArray received;
    };

    void _accept();
    void _read(QLocalSocket *socket);
    void _drop(QLocalSocket *socket);
    // No longer an open connection of this process: no signal of it
    // reaches this object again.
    void _forget(QLocalSocket *socket);
    void _take(QLocalSocket *socket, const QByteArray &message);
    Connection *_connection(QLocalSocket *socket);

    // Whether this process now holds the folder's lock; false when another
    // does, with `*held_elsewhere` saying which (false: no lock possible).
    bool _take_lock(bool *held_elsewhere);
    void _listen();
    // Where the running program listens, as far as this process can tell.
    QString _published_socket_path() const;

    const QString _data_dir;
    const QString _lock_path;
    QString _socket_path;
#if defined(Q_OS_UNIX)
    int _lock_fd = -1;
    // A folder made for the socket alone, removed at the end.
    QString _own_socket_folder;
#else
    std::unique_ptr<QLockFile> _lock;
#endif
    Role _role = Role::Alone;
    QLocalServer *_server = nullptr;
    QList<QStringList> _requests;
    // Open connections, oldest first, with what each has sent so far.
    QList<Connection> _connections;
};

} // namespace quorvel
