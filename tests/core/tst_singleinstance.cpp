// One running program per data folder: the lock and the socket between a
// first and a second start (two objects in one process stand for the two
// processes; the lock file does not tell them apart), the message's form
// and limits, and what a crashed run leaves behind.
#include "core/openrequest.h"
#include "core/singleinstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// A socket file nobody listens on, as a run killed mid-way leaves it.
bool leave_dead_socket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd < 0 || size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, native.constData(), native.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

bool send_raw(const QString &name, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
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
        if (encodable)
            QCOMPARE(decode_open_request(message), std::optional<QStringList>(targets));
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

    void socketNames()
    {
        QTemporaryDir one, two;
        const QString name = instance_socket_name(one.path());
        QCOMPARE(instance_socket_name(one.path() + QStringLiteral("/")), name);
        QVERIFY(name != instance_socket_name(two.path()));
        // A path the system can still bind: sockaddr_un holds 108 bytes.
        QVERIFY(QFile::encodeName(name).size() < 100);
    }

    void secondStartHandsOver()
    {
        QTemporaryDir data;
        SingleInstance first(data.path());
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        QSignalSpy arrived(&first, &SingleInstance::requests_arrived);

        SingleInstance second(data.path());
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        QVERIFY(second.hand_over({"https://a.test/", "kittens"}));
        SingleInstance third(data.path());
        QCOMPARE(third.claim(), SingleInstance::Role::Secondary);
        QVERIFY(third.hand_over({})); // a new tab

        QTRY_COMPARE(arrived.count(), 2);
        QCOMPARE(first.take_requests(),
                 (QList<QStringList>{{"https://a.test/", "kittens"}, {}}));
        QVERIFY(first.take_requests().isEmpty());
    }

    void hostileSendersOpenNothing()
    {
        QTemporaryDir data;
        SingleInstance first(data.path());
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        QList<QStringList> received;
        connect(&first, &SingleInstance::requests_arrived, this,
                [&] { received += first.take_requests(); });
        const QString name = instance_socket_name(data.path());
        QVERIFY(send_raw(name, "open everything\n"));
        QVERIFY(send_raw(name, QByteArray(MAX_OPEN_REQUEST_BYTES * 2, 'x')));
        // A sender that stays silent does not block the next one.
        QLocalSocket silent;
        silent.connectToServer(name);
        QVERIFY(silent.waitForConnected(3000));
        QVERIFY(send_raw(name, encode_open_request({"after.test"})));
        QTRY_COMPARE(received, (QList<QStringList>{{"after.test"}}));
        QTest::qWait(200);
        QCOMPARE(received.size(), 1);
    }

    void onlyTheUserCanConnect()
    {
        QTemporaryDir data;
        SingleInstance first(data.path());
        QCOMPARE(first.claim(), SingleInstance::Role::Primary);
        const QFileInfo socket(instance_socket_name(data.path()));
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
        QVERIFY(leave_dead_socket(instance_socket_name(data.path())));

        SingleInstance restarted(data.path());
        QCOMPARE(restarted.claim(), SingleInstance::Role::Primary);
        QSignalSpy arrived(&restarted, &SingleInstance::requests_arrived);
        SingleInstance second(data.path());
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        QVERIFY(second.hand_over({"a.test"}));
        QTRY_COMPARE(arrived.count(), 1);
    }

    void nobodyListeningIsAFailure()
    {
        // The lock is held but nothing answers (a hung owner): the second
        // start gives up within its time instead of waiting for ever.
        QTemporaryDir data;
        const int held = ::open(QFile::encodeName(data.filePath(QStringLiteral("instance.lock"))),
                                O_RDWR | O_CREAT, 0600);
        QVERIFY(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0);
        SingleInstance second(data.path());
        QCOMPARE(second.claim(), SingleInstance::Role::Secondary);
        QElapsedTimer took;
        took.start();
        QVERIFY(!second.hand_over({"a.test"}, 300));
        QVERIFY(took.elapsed() < 5000);
        ::close(held);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
