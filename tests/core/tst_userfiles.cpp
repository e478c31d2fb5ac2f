// The code that keeps a user's files whole: what a read makes of each thing
// that can stand at a path, a save that cannot happen leaving the old file
// as it was, and the names a damaged file is set aside under.
#include "core/userfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// A small limit keeps the size rows cheap: "file at the limit" is 64 bytes and must read, while 65
// bytes must give TooLarge.
constexpr qint64 LIMIT = 64;

// Opening WriteOnly truncates an existing file. The result is true only when every byte was
// written.
bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives empty bytes, which looks the same as an empty file; callers
// check existence separately where that matters.
QByteArray bytes_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes what a row names at `path`; false when the platform cannot.
bool make(const QString &path, const QString &what)
{
    // The native encoding of the path is needed for the POSIX calls below, which take a byte
    // string.
    const QByteArray name = QFile::encodeName(path);
    if (what == QLatin1String("nothing"))
        return true;
    if (what == QLatin1String("empty file"))
        return write_bytes(path, QByteArray());
    if (what == QLatin1String("file at the limit"))
        return write_bytes(path, QByteArray(LIMIT, 'x'));
    if (what == QLatin1String("file over the limit"))
        return write_bytes(path, QByteArray(LIMIT + 1, 'x'));
    if (what == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (what == QLatin1String("named pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    // The link's target is a sibling named "data.json.target" holding "abc". It stays in the
    // folder, so it shows up among the leftovers seen before a save.
    if (what == QLatin1String("link to a file")) {
        return write_bytes(path + QStringLiteral(".target"), "abc")
            && ::symlink(QFile::encodeName(path + QStringLiteral(".target")).constData(),
                         name.constData()) == 0;
    }
    // The target path does not exist, so the link itself exists but nothing stands behind it.
    if (what == QLatin1String("dangling link"))
        return ::symlink("/nonexistent/quorvel-test", name.constData()) == 0;
    if (what == QLatin1String("link to /dev/zero"))
        return ::symlink("/dev/zero", name.constData()) == 0;
    // An unknown name returns false, so a misspelt row fails at QVERIFY(make(...)) instead of
    // testing nothing.
    return false;
}

// Every name in `folder` but the ones a row made on purpose.
QStringList leftovers(const QString &folder)
{
    // Hidden and system entries are listed too, so a dot-named temporary file left by a save would
    // still be caught.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT
private slots:
    void readSeesWhatStandsAtThePath_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        using S = UserFileRead::Status;
        // A dangling link reads as Missing, like no file at all. A named pipe and a link to
        // /dev/zero both give NotRegular, so a link is followed but only accepted when it ends at
        // an ordinary file.
        QTest::newRow("nothing") << "nothing" << int(S::Missing) << QByteArray();
        QTest::newRow("empty file") << "empty file" << int(S::Read) << QByteArray("");
        QTest::newRow("file at the limit") << "file at the limit" << int(S::Read)
                                           << QByteArray(LIMIT, 'x');
        QTest::newRow("file over the limit") << "file over the limit" << int(S::TooLarge)
                                             << QByteArray();
        QTest::newRow("folder") << "folder" << int(S::Inaccessible) << QByteArray();
        QTest::newRow("named pipe") << "named pipe" << int(S::NotRegular) << QByteArray();
        QTest::newRow("link to a file") << "link to a file" << int(S::Read) << QByteArray("abc");
        QTest::newRow("dangling link") << "dangling link" << int(S::Missing) << QByteArray();
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << int(S::NotRegular)
                                           << QByteArray();
    }
    void readSeesWhatStandsAtThePath()
    {
        QFETCH(QString, what);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.json"));
        QVERIFY(make(path, what));
        const UserFileRead read = read_user_file(path, LIMIT);
        QCOMPARE(int(read.status), status);
        // Bytes are compared only for Read; every other status must carry no bytes at all.
        if (read.status == UserFileRead::Status::Read)
            QCOMPARE(read.bytes, bytes);
        else
            QVERIFY(read.bytes.isEmpty());
    }

    // A save replaces an ordinary file (or makes a new one) and leaves no
    // temporary file; in the place of anything else it fails and leaves
    // that thing as it was.
    void saveReplacesOnlyOrdinaryFiles_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("empty file") << "empty file" << true;
        QTest::newRow("link to a file") << "link to a file" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("named pipe") << "named pipe" << false;
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << false;
    }
    void saveReplacesOnlyOrdinaryFiles()
    {
        QFETCH(QString, what);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.json"));
        QVERIFY(make(path, what));
        // The entries are taken before the save, so the comparison afterwards shows exactly what
        // the save added or left behind.
        const QStringList before = leftovers(dir.path());
        const QFileInfo info_before(path);

        QCOMPARE(write_file_atomically(path, "new"), saved);
        if (saved) {
            // bytes_of follows a link, so for "link to a file" this checks the content read
            // through the path, not whether the link itself was kept.
            QCOMPARE(bytes_of(path), QByteArray("new"));
            // The folder should hold what was there before plus data.json. For "nothing" that is
            // {data.json}; for "link to a file" data.json is already listed beside
            // data.json.target, so nothing is added.
            QStringList expected = before;
            if (!expected.contains(QStringLiteral("data.json")))
                expected << QStringLiteral("data.json");
            expected.sort();
            QCOMPARE(leftovers(dir.path()), expected);
        } else {
            QCOMPARE(leftovers(dir.path()), before);
            // On failure the thing at the path must keep its kind: a folder stays a folder and a
            // link stays a link.
            QCOMPARE(QFileInfo(path).isDir(), info_before.isDir());
            QCOMPARE(QFileInfo(path).isSymLink(), info_before.isSymLink());
        }
    }

    // A folder that takes no new file: the save fails and the old file
    // stays byte for byte.
    void failedSaveKeepsTheOldFile()
    {
        // Root is not stopped by a folder's missing write permission, so the save could succeed
        // and the case would prove nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.json"));
        QVERIFY(write_bytes(path, "old"));
        // Without write permission on the folder, no new file can be created beside history.json.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool written = write_file_atomically(path, "new");
        // Write permission is restored before any check, so an early return from a failing QVERIFY
        // still lets QTemporaryDir remove the folder.
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(bytes_of(path), QByteArray("old"));
        // Only the original file may remain: no temporary file from the failed attempt.
        QCOMPARE(leftovers(dir.path()), QStringList{QStringLiteral("history.json")});
    }

    // A damaged file goes to the first free ".bad" name and never over
    // another copy; with every name taken it stays where it is.
    void setAsideTakesTheFirstFreeName_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none taken") << 0 << "data.json.bad";
        QTest::newRow(".bad taken") << 1 << "data.json.bad.1";
        QTest::newRow(".bad and .bad.1 taken") << 2 << "data.json.bad.2";
        // With MAX_SET_ASIDE_COPIES + 1 copies, ".bad" and ".bad.1" through
        // ".bad.MAX_SET_ASIDE_COPIES" all exist, so no free name is left.
        QTest::newRow("every name taken") << MAX_SET_ASIDE_COPIES + 1 << "";
    }
    void setAsideTakesTheFirstFreeName()
    {
        QFETCH(int, taken);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.json"));
        QVERIFY(write_bytes(path, "damaged"));
        // Copy 0 is named ".bad" and copy n is named ".bad.n". For example, taken 2 writes ".bad"
        // and ".bad.1", so the damaged file must go to ".bad.2".
        for (int copy = 0; copy < taken; ++copy) {
            const QString name = copy == 0 ? path + QStringLiteral(".bad")
                                           : path + QStringLiteral(".bad.%1").arg(copy);
            QVERIFY(write_bytes(name, "older copy"));
        }

        const QString aside = set_aside_unreadable_file(path);
        // An empty result means nothing was moved, so the damaged file must still be at its path
        // unchanged.
        if (expected.isEmpty()) {
            QVERIFY(aside.isEmpty());
            QCOMPARE(bytes_of(path), QByteArray("damaged"));
            return;
        }
        QCOMPARE(aside, dir.filePath(expected));
        QCOMPARE(bytes_of(aside), QByteArray("damaged"));
        QVERIFY(!QFileInfo::exists(path));
        // The older ".bad" copy keeps its bytes, which shows the move never overwrote an existing
        // copy.
        if (taken > 0)
            QCOMPARE(bytes_of(path + QStringLiteral(".bad")), QByteArray("older copy"));
    }
};

// The test runs with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
