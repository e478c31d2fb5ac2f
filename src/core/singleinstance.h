// One running program per data folder. The first start takes a lock on a
// file in the data folder for as long as it runs and listens on a local
// socket named after that folder; a later start finds the lock taken and
// hands its addresses over the socket instead of starting a second browser
// on the same files. The lock dies with its owner (on Unix it is the
// kernel's, released when the process ends however it ends), and the new
// owner replaces the socket file a crashed run left.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace quorvel {

// The socket's name for a data folder: a full path in the user's runtime
// folder when there is one, else in the temporary folder; a hash of the
// user and the folder's canonical path, so no two users or data folders
// share it.
QString instance_socket_name(const QString &data_dir);

class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary,   // this process runs the browser and listens
        Secondary, // another process runs it: hand over and end
        Alone,     // no lock could be taken (e.g. a read-only folder)
    };

    explicit SingleInstance(const QString &data_dir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or finds it held; as Primary also starts listening.
    Role claim();
    Role role() const { return _role; }

    // Sends the targets (none: a new tab) to the running program; false
    // when it could not be reached within `timeout_ms`.
    bool hand_over(const QStringList &targets, int timeout_ms = 5000);

    // Requests that arrived, oldest first; taking them empties the queue.
    QList<QStringList> take_requests();

signals:
    void requests_arrived();

private:
    void _accept();
    void _read(QLocalSocket *socket);
    void _finish(QLocalSocket *socket);

    // Whether this process now holds the folder's lock; false when another
    // does, with `*held_elsewhere` saying which (false: no lock possible).
    bool _take_lock(bool *held_elsewhere);

    const QString _socket_name;
    const QString _lock_path;
#if defined(Q_OS_UNIX)
    int _lock_fd = -1;
#else
    std::unique_ptr<QLockFile> _lock;
#endif
    Role _role = Role::Alone;
    QLocalServer *_server = nullptr;
    QList<QStringList> _requests;
    // What each open connection has sent so far.
    QHash<QLocalSocket *, QByteArray> _buffers;
};

} // namespace quorvel
