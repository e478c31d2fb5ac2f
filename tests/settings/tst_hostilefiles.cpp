// The user's three JSON files when something other than what the program
// wrote sits in their place: nesting built to exhaust the stack, a named
// pipe, an endless device, a runaway file. Each must read as damaged, be
// set aside and reported, quickly, and the program must go on saving.
#include "core/datalocations.h"
#include "core/fileproblems.h"
#include "core/jsondepthlimit.h"
#include "core/recordfiles.h"
#include "core/recordlist.h"
#include "core/userfiles.h"
#include "profile/profilecontext.h"
#include "records/recordstore.h"
#include "settings/settingsfile.h"

#include "recordfiletext.h"
#include "tempdatadir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quorvel;

namespace {

// Reading a hostile file must neither hang nor stall: far above any real
// read of these small files, far below "for ever".
constexpr qint64 READ_TIME_BOUND_MS = 5000;

enum class Kind { Settings, History, Bookmarks };

QString path_of(const ProfileContext &context, Kind kind)
{
    switch (kind) {
    case Kind::Settings: return context.locations().SETTINGS_PATH;
    case Kind::History: return context.locations().HISTORY_PATH;
    case Kind::Bookmarks: return context.locations().BOOKMARKS_PATH;
    }
    return {};
}

// A value nested `depth` arrays deep, inside a record the file could hold.
QByteArray nested_file(Kind kind, int depth)
{
    const QByteArray value = QByteArray(depth, '[') + "1" + QByteArray(depth, ']');
    if (kind == Kind::Settings)
        return R"({"search_engine": "DuckDuckGo", "experience": "default", "x": )" + value + "}";
    return R"([{"url": "https://a.example/", "title": "A", "x": )" + value + "}]";
}

void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Puts the hostile thing at `path`; false (with a skip) when this system
// cannot make it.
bool make_hostile(const QString &path, const QString &what, qint64 limit)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    if (what == QLatin1String("named pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (what == QLatin1String("link to /dev/zero"))
        return QFileInfo::exists(QStringLiteral("/dev/zero")) && ::symlink("/dev/zero", name.constData()) == 0;
#endif
    if (what == QLatin1String("larger than the limit")) {
        // Sparse: it costs no disk, only its size says what it is.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[") == 1 && file.resize(limit + 1);
    }
    return false;
}

// Whether the file was read as damaged: set aside, reported, nothing lost.
void check_read_as_damaged(ProfileContext &context, Kind kind, const QByteArray &original)
{
    const QString path = path_of(context, kind);
    QSignalSpy told(&context.file_problems(), &FileProblems::problem);
    QElapsedTimer timer;
    timer.start();
    if (kind == Kind::Settings) {
        const SettingsRead read = load_settings(path);
        QVERIFY(timer.elapsed() < READ_TIME_BOUND_MS);
        QVERIFY(!read.record);
        QCOMPARE(read.set_aside_path, path + QStringLiteral(".bad"));
    } else {
        const RecordList records =
            kind == Kind::History ? context.history().records() : _load_bookmarks(context.bookmarks());
        QVERIFY(timer.elapsed() < READ_TIME_BOUND_MS);
        QVERIFY(records.empty());
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first().first().toString().contains(QStringLiteral(".bad")));
    }
    const QFileInfo aside(path + QStringLiteral(".bad"));
    QVERIFY(aside.exists() || aside.isSymLink());
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    if (!original.isNull()) {
        QFile kept(aside.filePath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);
    }
}

// The program goes on: the next save makes a new, readable file.
void check_saving_goes_on(ProfileContext &context, Kind kind)
{
    if (kind == Kind::Settings) {
        Settings record = Settings::object();
        record["search_engine"] = "DuckDuckGo";
        record["experience"] = "default";
        QVERIFY(save_settings(context.locations().SETTINGS_PATH, record));
        QVERIFY(load_settings(context.locations().SETTINGS_PATH).record);
    } else if (kind == Kind::History) {
        QVERIFY(recordtest::add_history_entry(context.history(), QStringLiteral("https://b.example/"),
                                              QStringLiteral("B")));
        QCOMPARE(context.history().records().size(), std::size_t(1));
    } else {
        QVERIFY(_add_bookmark(context.bookmarks(), QStringLiteral("https://b.example/"), QStringLiteral("B")));
        QCOMPARE(_load_bookmarks(context.bookmarks()).size(), std::size_t(1));
    }
}

void add_kind_rows(const char *what)
{
    QTest::newRow(qPrintable(QStringLiteral("settings, ") + what)) << Kind::Settings;
    QTest::newRow(qPrintable(QStringLiteral("history, ") + what)) << Kind::History;
    QTest::newRow(qPrintable(QStringLiteral("bookmarks, ") + what)) << Kind::Bookmarks;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestHostileFiles : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        _data.reset(new TempDataDir);
        QVERIFY(_data->isValid());
    }
    void cleanup() { _data.reset(); }

    // Nesting that once overflowed the stack when the value was copied (the
    // settings) or written back (the records) is refused at the read, and
    // the file kept byte for byte.
    void deepNestingIsDamage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("depth");
        for (const int depth : {int(MAX_JSON_DEPTH), 100000}) {
            const QByteArray what = QByteArray::number(depth) + " deep";
            QTest::newRow(qPrintable("settings, " + what)) << Kind::Settings << depth;
            QTest::newRow(qPrintable("history, " + what)) << Kind::History << depth;
            QTest::newRow(qPrintable("bookmarks, " + what)) << Kind::Bookmarks << depth;
        }
    }
    void deepNestingIsDamage()
    {
        QFETCH(Kind, kind);
        QFETCH(int, depth);
        ProfileContext &context = _data->context();
        const QByteArray bytes = nested_file(kind, depth);
        write_bytes(path_of(context, kind), bytes);
        check_read_as_damaged(context, kind, bytes);
        check_saving_goes_on(context, kind);
    }

    // At the limit (the value's own arrays plus the record's object and the
    // file's array) the file is the user's and is read and written back.
    void nestingAtTheLimitIsKept_data()
    {
        QTest::addColumn<Kind>("kind");
        add_kind_rows("at the limit");
    }
    void nestingAtTheLimitIsKept()
    {
        QFETCH(Kind, kind);
        ProfileContext &context = _data->context();
        const QString path = path_of(context, kind);
        const int outer = kind == Kind::Settings ? 1 : 2;
        write_bytes(path, nested_file(kind, int(MAX_JSON_DEPTH) - outer));
        if (kind == Kind::Settings) {
            const SettingsRead read = load_settings(path);
            QVERIFY(read.record);
            QVERIFY(save_settings(path, *read.record));
            QVERIFY(load_settings(path).record);
        } else {
            RecordFiles &files = context.record_files();
            const RecordList records = files.load(path);
            QCOMPARE(records.size(), std::size_t(1));
            QVERIFY(files.save(path, records));
            QVERIFY(files.load(path) == records);
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bad")));
    }

    // What no save of the program ever leaves in a file's place: it must be
    // read as damaged at once (not hang on the pipe, not read the device
    // for ever), set aside, and replaced by the next save.
    void notAFileIsDamage_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("what");
        for (const char *what : {"named pipe", "link to /dev/zero", "larger than the limit"}) {
            QTest::newRow(qPrintable(QStringLiteral("settings, ") + what)) << Kind::Settings << what;
            QTest::newRow(qPrintable(QStringLiteral("history, ") + what)) << Kind::History << what;
            QTest::newRow(qPrintable(QStringLiteral("bookmarks, ") + what)) << Kind::Bookmarks << what;
        }
    }
    void notAFileIsDamage()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, what);
        ProfileContext &context = _data->context();
        const qint64 limit = kind == Kind::Settings ? MAX_SETTINGS_FILE_BYTES : MAX_RECORD_FILE_BYTES;
        if (!make_hostile(path_of(context, kind), what, limit))
            QSKIP("this system cannot make that kind of file here");
        check_read_as_damaged(context, kind, QByteArray());
        check_saving_goes_on(context, kind);
    }

    // A save never replaces what is no file of ours: a pipe or a device
    // that could not be set aside stays as it is.
    void saveRefusesWhatIsNoFile()
    {
#if defined(Q_OS_UNIX)
        const QString pipe = _data->path() + QStringLiteral("/pipe");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QVERIFY(!write_file_atomically(pipe, "[]"));
        QVERIFY(!QFileInfo(pipe).isFile());
        const QString link = _data->path() + QStringLiteral("/zero");
        QVERIFY(::symlink("/dev/zero", QFile::encodeName(link).constData()) == 0);
        QVERIFY(!write_file_atomically(link, "[]"));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo(QStringLiteral("/dev/zero")).isFile());
#else
        QSKIP("named pipes and /dev/zero are Unix things");
#endif
    }

private:
    std::unique_ptr<TempDataDir> _data;
};

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
