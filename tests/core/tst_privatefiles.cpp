// Who may read the user's files: the data folder as a start leaves it (a
// new one, and one an older version left open to every user), and the
// modes of the files the program writes, new and over older ones.
#include "core/datalocations.h"
#include "core/privatefiles.h"
#include "core/singleinstance.h"
#include "core/userfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// `lstat` reports the path itself rather than a link's target. Masking with 07777 keeps the
// permission, setuid, setgid and sticky bits. If the path can't be examined the result is -1,
// which never equals an expected mode, so the comparison fails.
int mode_of(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The file gets two bytes and is then chmod-ed explicitly, so its final mode doesn't depend on the
// umask. Any failed step returns false, which the callers turn into a failed QVERIFY.
bool write_with_mode(const QString &path, int mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("{}") != 2)
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// The umask a user's session commonly has, whatever the test runner set.
class Umask final
{
public:
    // `umask` returns the previous mask. It is kept and restored in the destructor, so one case's
    // mask does not leak into later cases or tests.
    explicit Umask(mode_t mask) : _old(::umask(mask)) {}
    ~Umask() { ::umask(_old); }

private:
    const mode_t _old;
};

// These are the names an older version may have left readable by others. The existing-folder case
// writes each one at 0644 and expects each to end up 0600.
const QStringList USER_FILES = {"settings.json",   "history.json",          "bookmarks.json",
                                "session.json",    "adblock_allowlist.json", "easylist.txt",
                                "instance.lock"};

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT
private slots:
    void startLeavesDataFolderPrivate_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new folder") << false;
        QTest::newRow("folder an older version left open") << true;
    }
    void startLeavesDataFolderPrivate()
    {
        QFETCH(bool, existing);
        // Under umask 022, any parent folder created in either case gets 0755, which is the mode
        // the check on "share" expects to remain unchanged.
        const Umask mask_for_case{022};
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("share/Quorvel"));
        // A file of the user's elsewhere, linked into the folder: its own
        // mode is the user's business.
        const QString elsewhere = home.filePath(QStringLiteral("shared-notes.json"));
        QVERIFY(write_with_mode(elsewhere, 0644));
        // This case recreates the folder an older version left behind: folder at 0755, every user
        // file at 0644, plus a link to a file outside.
        if (existing) {
            QVERIFY(QDir().mkpath(data));
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
            for (const QString &name : USER_FILES)
                QVERIFY(write_with_mode(QDir(data).filePath(name), 0644));
            // The link points at the outside file. Because that file must still be 0644 at the
            // end, the mode fixing must not follow links.
            QVERIFY(QFile::link(elsewhere, QDir(data).filePath(QStringLiteral("notes.json"))));
        }

        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("share"))));
        // What every start does with the folder it finds.
        const DataLocations locations = data_locations_from_environment(QStringLiteral("/opt/quorvel"));
        QVERIFY(make_private_folder(locations.DATA_DIR));
        // The data folder is `XDG_DATA_HOME` plus "/Quorvel", the same rule the data-locations
        // test checks.
        QCOMPARE(locations.DATA_DIR, data);

        QCOMPARE(mode_of(data), 0700);
        // The parents are shared places of the user's, left as they are.
        QCOMPARE(mode_of(home.filePath(QStringLiteral("share"))), 0755);
        if (existing) {
            for (const QString &name : USER_FILES)
                QVERIFY2(mode_of(QDir(data).filePath(name)) == 0600, qPrintable(name));
        }
        // This holds in the new-folder case too, where no link exists: the outside file is never
        // touched.
        QCOMPARE(mode_of(elsewhere), 0644);
    }

    void writtenFiles_data()
    {
        QTest::addColumn<int>("old_mode"); // -1: no old file
        QTest::addColumn<int>("readers");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");
        const int user_only = int(FileReaders::UserOnly), as_chosen = int(FileReaders::AsChosen);
        // With UserOnly, the rows expect 0600 whatever the umask (022 or 0) and whatever the old
        // file's mode (none, 0644, 0666).
        QTest::newRow("new file") << -1 << user_only << 022 << 0600;
        QTest::newRow("new file under an open umask") << -1 << user_only << 0 << 0600;
        QTest::newRow("file readable by others rewritten") << 0644 << user_only << 022 << 0600;
        QTest::newRow("file writable by all rewritten") << 0666 << user_only << 0 << 0600;
        // With AsChosen, a new file follows the umask (022 gives 0644 here), while an existing
        // 0640 file keeps its mode.
        QTest::newRow("chosen place, new file: the umask's") << -1 << as_chosen << 022 << 0644;
        QTest::newRow("chosen place, old file's mode kept") << 0640 << as_chosen << 022 << 0640;
    }
    void writtenFiles()
    {
        QFETCH(int, old_mode);
        QFETCH(int, readers);
        QFETCH(int, mask);
        QFETCH(int, expected);
        const Umask mask_for_case{mode_t(mask)};
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("history.json"));
        // An `old_mode` of -1 means the save creates the file.
        if (old_mode >= 0)
            QVERIFY(write_with_mode(path, old_mode));
        QVERIFY(write_file_atomically(path, "[]", FileReaders(readers)));
        QCOMPARE(mode_of(path), expected);
    }

    // The lock file is opened in place, not rewritten.
    void lockFileOfAnOlderVersion()
    {
        QTemporaryDir data;
        const QString lock = data.filePath(QStringLiteral("instance.lock"));
        QVERIFY(write_with_mode(lock, 0644));
        // Claiming Primary over an existing 0644 lock file leaves that file at 0600, so the claim
        // tightens the mode of a lock it did not create.
        SingleInstance instance(data.path());
        QCOMPARE(instance.claim(), SingleInstance::Role::Primary);
        QCOMPARE(mode_of(lock), 0600);
    }

    void privateFolders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("is_private");
        // Only 0700 counts as private. The other rows each open the folder to someone else, and
        // 01777 adds the sticky bit on top of full access.
        QTest::newRow("0700") << 0700 << true;
        QTest::newRow("0755: others may enter") << 0755 << false;
        QTest::newRow("0770: the group may write") << 0770 << false;
        QTest::newRow("1777: everyone may write") << 01777 << false;
    }
    void privateFolders()
    {
        QFETCH(int, mode);
        QFETCH(bool, is_private);
        QTemporaryDir folder;
        QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), mode_t(mode)) == 0);
        QCOMPARE(is_private_folder(folder.path()), is_private);
    }

    void otherFoldersAreNotPrivate()
    {
        QTemporaryDir folder;
        QVERIFY(write_with_mode(folder.filePath(QStringLiteral("file")), 0600));
        // A plain file, a missing path and an empty path all count as not private.
        QVERIFY(!is_private_folder(folder.filePath(QStringLiteral("file"))));
        QVERIFY(!is_private_folder(folder.filePath(QStringLiteral("missing"))));
        QVERIFY(!is_private_folder(QString()));
        // This runs only when not root, since root's own folder would be a different case.
        if (::geteuid() != 0)
            QVERIFY(!is_private_folder(QStringLiteral("/root")));
        // Someone else's folder, however closed.
        QTemporaryDir theirs;
        if (::geteuid() == 0) {
            // Changing a folder's owner needs root, so this case only runs as root. Afterwards the
            // folder belongs to another uid and gid, whatever its mode.
            QVERIFY(::chown(QFile::encodeName(theirs.path()).constData(), 65534, 65534) == 0);
            QVERIFY(!is_private_folder(theirs.path()));
        }
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
