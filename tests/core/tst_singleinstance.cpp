// One running program per data folder: the lock and the socket between a
// first and a second start (the running one in a thread of its own, since
// a second start waits for its answer), where the socket may live, the
// message's form and limits, what a crashed run leaves behind, and owners
// and senders that misbehave.
#include "core/openrequest.h"
#include "core/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// A bound, listening socket that nobody serves: a stopped program (the
// kernel still takes connections and their bytes), or, once `close`d, the
// file a killed run leaves.
class RawSocket final
{
public:
    explicit RawSocket(const QString &path)
    {
        _fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        if (_fd < 0 || size_t(native.size()) >= sizeof(address.sun_path))
            return;
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        _listening = ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
                  && ::listen(_fd, 16) == 0;
    }
    ~RawSocket() { close(); }
    bool listening() const { return _listening; }
    int fd() const { return _fd; }
    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }
    // Whether anyone has connected (without taking the connection).
    bool has_caller() const
    {
        pollfd waiting{_fd, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0;
    }

private:
    int _fd = -1;
    bool _listening = false;
};

// A program that takes connections and reads what comes, but never answers
// (an older version, or one hung after reading).
class SilentOwner final
{
public:
    explicit SilentOwner(int listening_fd)
        : _thread([this, listening_fd] {
              int connection = -1;
              while (!_stop) {
                  pollfd waiting{connection >= 0 ? connection : listening_fd, POLLIN, 0};
                  if (::poll(&waiting, 1, 50) <= 0)
                      continue;
                  if (connection < 0) {
                      connection = ::accept(listening_fd, nullptr, nullptr);
                      continue;
                  }
                  char bytes[4096];
                  if (::read(connection, bytes, sizeof(bytes)) > 0)
                      ++_reads;
              }
              if (connection >= 0)
                  ::close(connection);
          })
    {
    }
    ~SilentOwner()
    {
        _stop = true;
        _thread.join();
    }
    int reads() const { return _reads; }

private:
    std::atomic<bool> _stop{false};
    std::atomic<int> _reads{0};
    std::thread _thread;
};

// The running program: its single-instance object in a thread with an
// event loop of its own, as the window's thread would be.
class RunningStart final
{
public:
    explicit RunningStart(const QString &data_dir)
    {
        _context.moveToThread(&_thread);
        _thread.start();
        QMetaObject::invokeMethod(
            &_context,
            [this, data_dir] {
                _instance = new SingleInstance(data_dir);
                QObject::connect(_instance, &SingleInstance::requests_arrived, _instance, [this] {
                    const QList<QStringList> taken = _instance->take_requests();
                    const QMutexLocker lock(&_mutex);
                    _received += taken;
                });
                _role = _instance->claim();
                _socket_path = _instance->socket_path();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RunningStart() { stop(); }

    // The program ends: the socket goes, the lock is released.
    void stop()
    {
        if (!_thread.isRunning())
            return;
        QMetaObject::invokeMethod(&_context, [this] { delete _instance; },
                                  Qt::BlockingQueuedConnection);
        _thread.quit();
        _thread.wait();
    }

    SingleInstance::Role role() const { return _role; }
    QString socket_path() const { return _socket_path; }
    QList<QStringList> received()
    {
        const QMutexLocker lock(&_mutex);
        return _received;
    }

private:
    QThread _thread;
    QObject _context;
    SingleInstance *_instance = nullptr;
    SingleInstance::Role _role = SingleInstance::Role::Alone;
    QString _socket_path;
    QMutex _mutex;
    QList<QStringList> _received;
};

bool hand_over(const QString &data_dir, const QStringList &targets, int timeout_ms = 5000)
{
    SingleInstance second(data_dir);
    return second.claim() == SingleInstance::Role::Secondary
        && second.hand_over(targets, timeout_ms);
}

QByteArray lock_file_text(const QString &data_dir)
{
    QFile lock(QDir(data_dir).filePath(QStringLiteral("instance.lock")));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll() : QByteArray();
}

// The lock taken by hand, as a program that may not be ours holds it, with
// `text` in the file.
int hold_lock(const QString &data_dir, const QByteArray &text)
{
    const QByteArray lock = QFile::encodeName(QDir(data_dir).filePath("instance.lock"));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::write(fd, text.constData(), size_t(text.size())) != text.size())
        return -1;
    return fd;
}

// Where the socket was put before it moved out of the shared temporary
// folder: a path any user could compute, and take first.
QString old_shared_socket_path(const QString &data_dir)
{
    const QByteArray key = QByteArray::number(::getuid()) + '\n'
                         + QFileInfo(data_dir).canonicalFilePath().toUtf8();
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("quorvel-")
                  + QString::fromLatin1(
                      QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32)));
}

ino_t inode_of(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The place of the socket then depends on each case alone.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<bool>("encodable");
        QTest::newRow("new tab") << QStringList() << true;
        QTest::newRow("addresses and words")
            << QStringList{"https://a.test/x?y=1", "kittens and cats", "file:///tmp/\u00e4.html"}
            << true;
        QTest::newRow("line break refused") << QStringList{"a\nb"} << false;
        QTest::newRow("empty target refused") << QStringList{""} << false;
        QTest::newRow("too long a target")
            << QStringList{QString(MAX_OPEN_TARGET_BYTES + 1, QLatin1Char('a'))} << false;
        QTest::newRow("too many") << QStringList(MAX_OPEN_REQUEST_TARGETS + 1, "a.test") << false;
        QTest::newRow("as many as allowed")
            << QStringList(MAX_OPEN_REQUEST_TARGETS, "a.test") << true;
    }
    void messages()
    {
        QFETCH(QStringList, targets);
        QFETCH(bool, encodable);
        const QByteArray message = encode_open_request(targets);
        QCOMPARE(!message.isNull(), encodable);
        if (encodable) {
            QCOMPARE(decode_open_request(message), std::optional<QStringList>(targets));
            QVERIFY(ends_open_request(message));
            QVERIFY(!ends_open_request(message.chopped(1)));
        }
    }

    void refusedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        const QByteArray good = encode_open_request({"a.test", "b.test"});
        QTest::newRow("cut short") << good.left(good.size() - 2);
        QTest::newRow("no header") << good.mid(5);
        QTest::newRow("other version") << QByteArray(good).replace("open 1", "open 2");
        QTest::newRow("line without its mark") << QByteArray(good).replace("+b.test", "b.test");
        QTest::newRow("NUL") << QByteArray(good).replace("a.test", QByteArray("a\0b", 3));
        QTest::newRow("bad UTF-8") << QByteArray(good).replace("a.test", "a\xff\xfe");
        QTest::newRow("oversized")
            << QByteArray("quorvel-open 1\n+") + QByteArray(MAX_OPEN_REQUEST_BYTES, 'a') + "\nend\n";
    }
    void refusedMessages()
    {
        QFETCH(QByteArray, message);
        QVERIFY(!decode_open_request(message));
    }

    void secondStartHandsOver()
    {
        QTemporaryDir data;
        RunningStart first(data.path());
        QCOMPARE(first.role(), SingleInstance::Role::Primary);
        // Answered: each hand-off returns only once the program took it.
        QVERIFY(hand_over(data.path(), {"https://a.test/", "kittens"}));
        QCOMPARE(first.received(), (QList<QStringList>{{"https://a.test/", "kittens"}}));
        QVERIFY(hand_over(data.path(), {})); // a new tab
        QCOMPARE(first.received(), (QList<QStringList>{{"https://a.test/", "kittens"}, {}}));
    }

    // Where the socket lives: only in a folder no other user can write to,
    // named in the lock file for later starts.
    void socketPlace_data()
    {
        QTest::addColumn<QString>("runtime"); // how XDG_RUNTIME_DIR is
        QTest::addColumn<bool>("in_runtime");
        QTest::newRow("runtime folder of the user's alone") << "0700" << true;
        QTest::newRow("runtime folder others may enter") << "0755" << false;
        QTest::newRow("runtime folder everyone may write") << "1777" << false;
        QTest::newRow("runtime folder of another user") << "other user" << false;
        QTest::newRow("runtime path is a file") << "file" << false;
        QTest::newRow("runtime path is missing") << "missing" << false;
        QTest::newRow("no runtime folder") << "unset" << false;
    }
    void socketPlace()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, in_runtime);
        QTemporaryDir data, runtime_dir;
        QString runtime_path = runtime_dir.path();
        const QByteArray folder = QFile::encodeName(runtime_path);
        if (runtime == QLatin1String("other user")) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
        } else if (runtime == QLatin1String("file")) {
            runtime_path = runtime_dir.filePath(QStringLiteral("file"));
            QFile file(runtime_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (runtime == QLatin1String("missing")) {
            runtime_path = runtime_dir.filePath(QStringLiteral("missing"));
        } else if (runtime != QLatin1String("unset")) {
            QVERIFY(::chmod(folder.constData(), mode_t(runtime.toInt(nullptr, 8))) == 0);
        }
        if (runtime != QLatin1String("unset"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_path));
        const auto unset = qScopeGuard([] { qunsetenv("XDG_RUNTIME_DIR"); });

        RunningStart first(data.path());
        QCOMPARE(first.role(), SingleInstance::Role::Primary);
        const QString socket = first.socket_path();
        if (in_runtime)
            QCOMPARE(QFileInfo(socket).absolutePath(), runtime_path);
        else
            QCOMPARE(socket, data.filePath(QStringLiteral("instance.socket")));
        QCOMPARE(lock_file_text(data.path()), QFile::encodeName(socket) + '\n');
        // A later start finds it, whatever its own environment says.
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(hand_over(data.path(), {"a.test"}));
        QCOMPARE(first.received(), (QList<QStringList>{{"a.test"}}));
    }

    // Another user bound the path everyone could compute before the user's
    // first start: it is neither removed nor used, and nothing reaches it.
    void squattedSharedPathIsNotUsed()
    {
        QTemporaryDir data;
        const QString shared = old_shared_socket_path(data.path());
        QFile::remove(shared);
        RawSocket squatter(shared);
        QVERIFY(squatter.listening());
        const auto remove = qScopeGuard([&shared] { QFile::remove(shared); });
        const ino_t squatted = inode_of(shared);

        RunningStart first(data.path());
        QCOMPARE(first.role(), SingleInstance::Role::Primary);
        QVERIFY(hand_over(data.path(), {"a.test"}));
        QCOMPARE(first.received(), (QList<QStringList>{{"a.test"}}));
        QCOMPARE(inode_of(shared), squatted);
        QVERIFY(!squatter.has_caller());
    }

    // A data folder so deep that no socket address can hold a path in it:
    // a private folder of its own in the temporary folder, named in the
    // lock file, and gone with the program.
    void dataFolderTooDeepForASocket()
    {
        QTemporaryDir top;
        const QString data = top.filePath(QString(120, QLatin1Char('d')));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(::chmod(QFile::encodeName(data).constData(), 0700) == 0);
        auto first = std::make_unique<RunningStart>(data);
        QCOMPARE(first->role(), SingleInstance::Role::Primary);
        const QString folder = QFileInfo(first->socket_path()).absolutePath();
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QFileInfo place(folder);
        QCOMPARE(place.ownerId(), ::getuid());
        QCOMPARE(place.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(lock_file_text(data), QFile::encodeName(first->socket_path()) + '\n');
        QVERIFY(hand_over(data, {"a.test"}));
        QCOMPARE(first->received(), (QList<QStringList>{{"a.test"}}));
        first.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    void hostileSendersOpenNothing()
    {
        QTemporaryDir data;
        RunningStart first(data.path());
        QCOMPARE(first.role(), SingleInstance::Role::Primary);
        const auto send_raw = [&first](const QByteArray &bytes) {
            QLocalSocket socket;
            socket.connectToServer(first.socket_path());
            if (!socket.waitForConnected(3000))
                return false;
            socket.write(bytes);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
            }
            // Refused: closed without an answer.
            return !socket.waitForReadyRead(3000) && socket.readAll().isEmpty();
        };
        QVERIFY(send_raw("open everything\nend\n"));
        QVERIFY(send_raw(QByteArray(MAX_OPEN_REQUEST_BYTES * 2, 'x')));
        // A sender that stays silent does not block the next one.
        QLocalSocket silent;
        silent.connectToServer(first.socket_path());
        QVERIFY(silent.waitForConnected(3000));
        QVERIFY(hand_over(data.path(), {"after.test"}));
        QCOMPARE(first.received(), (QList<QStringList>{{"after.test"}}));
    }

    // Another program of the user's that opens connections and keeps them:
    // later hand-offs still arrive and are answered.
    void heldConnectionsDoNotSwallowHandOffs()
    {
        QTemporaryDir data;
        RunningStart first(data.path());
        QCOMPARE(first.role(), SingleInstance::Role::Primary);
        std::vector<std::unique_ptr<QLocalSocket>> held;
        for (int count = 0; count < 3 * SingleInstance::MAX_OPEN_CONNECTIONS; ++count) {
            held.push_back(std::make_unique<QLocalSocket>());
            held.back()->connectToServer(first.socket_path());
            QVERIFY(held.back()->waitForConnected(3000));
            // Half a message, the rest never comes.
            held.back()->write("quorvel-open 1\n+held.test\n");
            QVERIFY(held.back()->waitForBytesWritten(3000));
        }
        for (int round = 0; round < 3; ++round)
            QVERIFY(hand_over(data.path(), {QStringLiteral("after%1.test").arg(round)}));
        QCOMPARE(first.received(),
                 (QList<QStringList>{{"after0.test"}, {"after1.test"}, {"after2.test"}}));
    }

    void onlyTheUserCanConnect()
    {
        QTemporaryDir data;
        SingleInstance first(data.path());
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        const QFileInfo socket(first.socket_path());
        QVERIFY(socket.exists());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(socket.permissions() & others, QFile::Permissions());
    }

    void crashedRunIsReplaced()
    {
        QTemporaryDir data;
        // Another process holds the lock, then is killed: its lock goes
        // with it, its socket file stays.
        const QString lock = data.filePath(QStringLiteral("instance.lock"));
        QProcess owner;
        // The shell takes the lock on its descriptor and becomes the sleep.
        owner.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec 9>\"$0\" && flock 9 && echo locked && exec sleep 60"),
                     lock});
        QVERIFY(owner.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += owner.readAllStandardOutput()).contains("locked"), 20000);
        QCOMPARE(SingleInstance(data.path()).claim(), SingleInstance::Role::Secondary);
        owner.kill();
        QVERIFY(owner.waitForFinished(10000));
        const QString place = data.filePath(QStringLiteral("instance.socket"));
        RawSocket dead(place);
        dead.close();
        QVERIFY(QFileInfo::exists(place));

        RunningStart restarted(data.path());
        QCOMPARE(restarted.role(), SingleInstance::Role::Primary);
        QCOMPARE(restarted.socket_path(), place);
        QVERIFY(hand_over(data.path(), {"a.test"}));
        QCOMPARE(restarted.received(), (QList<QStringList>{{"a.test"}}));
    }

    // The lock is held but the hand-off is not answered: the second start
    // says so within its time instead of reporting a success that opened
    // nothing.
    void unansweredHandOffIsAFailure_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("stopped program: connections taken by the system only") << "stopped";
        QTest::newRow("program that reads and never answers") << "silent";
        QTest::newRow("nothing listening") << "none";
        QTest::newRow("no socket named") << "unnamed";
        QTest::newRow("socket named in a folder others may write") << "open folder";
    }
    void unansweredHandOffIsAFailure()
    {
        QFETCH(QString, owner);
        QTemporaryDir data, elsewhere;
        QString place = data.filePath(QStringLiteral("instance.socket"));
        if (owner == QLatin1String("open folder")) {
            QVERIFY(::chmod(QFile::encodeName(elsewhere.path()).constData(), 01777) == 0);
            place = elsewhere.filePath(QStringLiteral("instance.socket"));
        }
        RawSocket socket(place);
        QVERIFY(socket.listening());
        std::unique_ptr<SilentOwner> silent;
        if (owner == QLatin1String("silent"))
            silent = std::make_unique<SilentOwner>(socket.fd());
        if (owner == QLatin1String("none"))
            socket.close();
        const int held = hold_lock(data.path(), owner == QLatin1String("unnamed")
                                                    ? QByteArray()
                                                    : QFile::encodeName(place) + '\n');
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });

        QElapsedTimer took;
        took.start();
        QVERIFY(!hand_over(data.path(), {"a.test"}, 1500));
        // Far above the time given, far below "for ever".
        QVERIFY(took.elapsed() < 8000);
        if (owner == QLatin1String("silent"))
            QTRY_VERIFY(silent->reads() > 0); // the message did arrive
        if (owner == QLatin1String("open folder"))
            QVERIFY(!socket.has_caller());
    }

    // A sender that gave up before the program got to its message (the
    // program was stopped or busy) was told the hand-off failed: its
    // addresses must not open later behind the user's back.
    void senderThatGaveUpOpensNothing_data()
    {
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("opened");
        QTest::newRow("sender waits: opened and answered") << true << true;
        QTest::newRow("sender gone: nothing opens") << false << false;
    }
    void senderThatGaveUpOpensNothing()
    {
        QFETCH(bool, waits);
        QFETCH(bool, opened);
        QTemporaryDir data;
        SingleInstance first(data.path());
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        QList<QStringList> received;
        connect(&first, &SingleInstance::requests_arrived, this,
                [&] { received += first.take_requests(); });
        // Sent while the program's thread is busy elsewhere (this one).
        QLocalSocket sender;
        sender.connectToServer(first.socket_path());
        QVERIFY(sender.waitForConnected(3000));
        sender.write(encode_open_request({"late.test"}));
        QVERIFY(sender.waitForBytesWritten(3000));
        if (!waits)
            sender.disconnectFromServer();
        if (opened) {
            QTRY_COMPARE(received, (QList<QStringList>{{"late.test"}}));
            QByteArray answer;
            QTRY_COMPARE((answer += sender.readAll()), QByteArray(OPEN_REQUEST_TAKEN));
        } else {
            QTest::qWait(500);
            QVERIFY(received.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
