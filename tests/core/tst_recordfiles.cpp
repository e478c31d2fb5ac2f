// The JSON list files as the user's disk sees them: exact bytes, damaged
// files, saves that fail or are cut short, and saves stopped for a reset.
#include "core/fileproblems.h"
#include "core/recordfiles.h"
#include "core/recordlist.h"
#include "core/userfiles.h"

#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quorvel;

using nlohmann::ordered_json;

namespace {

QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The expected file content with this platform's line end.
QByteArray with_platform_line_end(QByteArray bytes)
{
    return bytes.replace("\n", platform_line_end());
}

RecordList records_from(const char *json_text)
{
    RecordList records;
    for (auto &record : ordered_json::parse(json_text))
        records.push_back(record);
    return records;
}

RecordList big_history(int count)
{
    RecordList records;
    for (int i = 0; i < count; ++i) {
        ordered_json entry = ordered_json::object();
        entry["url"] = "https://example.test/page/" + std::to_string(i);
        entry["title"] = "A page with a fairly long title, number " + std::to_string(i);
        entry["time"] = "2024-01-01T00:00:00";
        records.push_back(entry);
    }
    return records;
}

// Records that this test leaves and then finds unchanged on disk.
const char *const OLD_HISTORY = "[{\"url\": \"https://old.example/\", \"title\": \"Old\", \"time\": \"2020-01-01T00:00:00\"}]";

} // namespace

class TestRecordFiles : public QObject
{
    Q_OBJECT

    // A data folder of its own, and the files' reader and saver as one
    // profile has them.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<FileProblems> _problems;
    std::unique_ptr<RecordFiles> _files;
    QString _history;
    QString _bookmarks;

    // What a window does to add a record: read the file, append, save it
    // whole. False when the save was refused or failed.
    bool add_record(const QString &path, const char *url, const char *title)
    {
        RecordList records = _files->load(path);
        ordered_json record = ordered_json::object();
        record["url"] = url;
        record["title"] = title;
        records.push_back(std::move(record));
        return _files->save(path, records);
    }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>();
        QVERIFY(_dir->isValid());
        _problems = std::make_unique<FileProblems>();
        _files = std::make_unique<RecordFiles>(*_problems);
        _history = _dir->filePath(QStringLiteral("history.json"));
        _bookmarks = _dir->filePath(QStringLiteral("bookmarks.json"));
    }
    void cleanup()
    {
        _files.reset();
        _problems.reset();
        _dir.reset();
    }

    void savedBytes_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty list") << QByteArray("[]") << QByteArray("[]");

        QTest::newRow("two history records: twelve lines")
            << QByteArray("[{\"url\": \"https://a.example/\", \"title\": \"A\", \"time\": \"2024-01-02T03:04:05.000006\"},"
                          "{\"url\": \"https://b.example/\", \"title\": \"\", \"time\": \"2024-01-02T03:04:05\"}]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"url\": \"https://a.example/\",\n"
                          "    \"title\": \"A\",\n"
                          "    \"time\": \"2024-01-02T03:04:05.000006\"\n"
                          "  },\n"
                          "  {\n"
                          "    \"url\": \"https://b.example/\",\n"
                          "    \"title\": \"\",\n"
                          "    \"time\": \"2024-01-02T03:04:05\"\n"
                          "  }\n"
                          "]");

        // Only what JSON requires is escaped, in lower-case hex; "/", DEL,
        // the Unicode line separators and everything beyond ASCII stay raw.
        QTest::newRow("escapes and raw characters")
            << QByteArray("[{\"url\": \"https://x.example/a/b\", \"title\": \"q\\\"b\\\\s\\t\\u001f\\u001b\\u0001\\b\\f\\n\\r/\\u007f\\u2028\\u2029\\u00e9\\u4e2d\\ud83d\\ude00\"}]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"url\": \"https://x.example/a/b\",\n"
                          "    \"title\": \"q\\\"b\\\\s\\t\\u001f\\u001b\\u0001\\b\\f\\n\\r/\x7f"
                          "\xe2\x80\xa8\xe2\x80\xa9\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\"\n"
                          "  }\n"
                          "]");

        QTest::newRow("hand-made values, nested and empty, key escapes")
            << QByteArray("[{\"z\\\"k\": [1, -2.5, {\"n\": null}], \"o\": {}, \"a\": [], \"t\": true, \"big\": 12345678901234567890}, 7, \"s\", null]")
            << QByteArray("[\n"
                          "  {\n"
                          "    \"z\\\"k\": [\n"
                          "      1,\n"
                          "      -2.5,\n"
                          "      {\n"
                          "        \"n\": null\n"
                          "      }\n"
                          "    ],\n"
                          "    \"o\": {},\n"
                          "    \"a\": [],\n"
                          "    \"t\": true,\n"
                          "    \"big\": 12345678901234567890\n"
                          "  },\n"
                          "  7,\n"
                          "  \"s\",\n"
                          "  null\n"
                          "]");
    }
    void savedBytes()
    {
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, expected);
        const RecordList list = records_from(records.constData());
        _files->save(_history, list);
        _files->save(_bookmarks, list);
        QCOMPARE(read_bytes(_history), with_platform_line_end(expected));
        QCOMPARE(read_bytes(_bookmarks), with_platform_line_end(expected));
        // And what was written reads back as the same records.
        QCOMPARE(_files->load(_history), list);
    }

    void compactFileIsRewrittenInOurLayoutKeepingOrder()
    {
        const QString fixture = QStringLiteral(QUORVEL_TEST_DATA_DIR "/records/");
        QVERIFY(QFile::copy(fixture + "compact_history.json", _history));
        const RecordList loaded = _files->load(_history);
        QCOMPARE(loaded.size(), std::size_t(6));
        _files->save(_history, loaded);
        QCOMPARE(read_bytes(_history),
                 with_platform_line_end(read_bytes(fixture + "compact_history_resaved.json")));
    }

    // Numbers in hand-added members and records are written back with the
    // digits they were read with, not as a double would print them.
    void handMadeNumbersAreWrittenBackAsRead_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::newRow("integer beyond 64 bits") << QByteArray("123456789012345678901234567890");
        QTest::newRow("negative beyond 64 bits") << QByteArray("-123456789012345678901234567890");
        QTest::newRow("exponent") << QByteArray("1e2");
        QTest::newRow("capital exponent with sign") << QByteArray("1E+2");
        QTest::newRow("negative exponent") << QByteArray("25e-1");
        QTest::newRow("trailing zero") << QByteArray("1.50");
        QTest::newRow("more digits than a double holds") << QByteArray("0.10000000000000000555");
        QTest::newRow("tiny") << QByteArray("4.9e-324");
        QTest::newRow("plain fraction") << QByteArray("0.1");
        QTest::newRow("whole number with a point") << QByteArray("100.0");
        QTest::newRow("negative zero") << QByteArray("-0.0");
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615");
        QTest::newRow("smallest signed") << QByteArray("-9223372036854775808");
    }
    void handMadeNumbersAreWrittenBackAsRead()
    {
        QFETCH(QByteArray, number);
        write_bytes(_bookmarks,
                    "[" + number + ", {\"url\": \"https://a.example/\", \"n\": " + number
                        + ", \"in\": [" + number + ", {\"m\": " + number + "}]}]");
        QVERIFY(add_record(_bookmarks, "https://b.example/", "B"));
        QVERIFY(add_record(_bookmarks, "https://c.example/", "C"));

        const QByteArray expected = "[\n"
                                    "  " + number + ",\n"
                                    "  {\n"
                                    "    \"url\": \"https://a.example/\",\n"
                                    "    \"n\": " + number + ",\n"
                                    "    \"in\": [\n"
                                    "      " + number + ",\n"
                                    "      {\n"
                                    "        \"m\": " + number + "\n"
                                    "      }\n"
                                    "    ]\n"
                                    "  },\n"
                                    "  {\n"
                                    "    \"url\": \"https://b.example/\",\n"
                                    "    \"title\": \"B\"\n"
                                    "  },\n"
                                    "  {\n"
                                    "    \"url\": \"https://c.example/\",\n"
                                    "    \"title\": \"C\"\n"
                                    "  }\n"
                                    "]";
        QCOMPARE(read_bytes(_bookmarks), with_platform_line_end(expected));
        const RecordList bookmarks = _files->load(_bookmarks);
        QCOMPARE(bookmarks.size(), std::size_t(4));
        QVERIFY(record_has_url(bookmarks[1], QStringLiteral("https://a.example/")));
    }

    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{not json");
        QTest::newRow("cut off") << QByteArray("[{\"url\": \"https://a.example/\", \"ti");
        QTest::newRow("object at top") << QByteArray("{\"url\": \"https://a.example/\"}");
        QTest::newRow("invalid utf-8") << QByteArray("[{\"url\": \"https://a.example/\xff\xfe\"}]");
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        for (const QString &path : {_history, _bookmarks})
            write_bytes(path, content);
        QSignalSpy told(_problems.get(), &FileProblems::problem);

        add_record(_history, "https://new.example/", "New");
        add_record(_bookmarks, "https://new.example/", "New");

        for (const QString &path : {_history, _bookmarks}) {
            QCOMPARE(read_bytes(path + ".bad"), content);
            const RecordList records = _files->load(path);
            QCOMPARE(records.size(), std::size_t(1));
            QCOMPARE(record_url(records[0]), QStringLiteral("https://new.example/"));
        }
        // Told once per file, naming where the old content went.
        QCOMPARE(told.size(), 2);
        QVERIFY(told[0][0].toString().contains("history.json.bad"));
        QVERIFY(told[1][0].toString().contains("bookmarks.json.bad"));
    }

    // Each damaged file is kept under a name of its own: the first copy may
    // be the only one of the user's records left.
    void laterDamagedFilesKeepEarlierCopies_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("history") << QStringLiteral("history.json");
        QTest::newRow("bookmarks") << QStringLiteral("bookmarks.json");
    }
    void laterDamagedFilesKeepEarlierCopies()
    {
        QFETCH(QString, file);
        const QString path = _dir->path() + QLatin1Char('/') + file;
        QSignalSpy told(_problems.get(), &FileProblems::problem);

        const QList<QByteArray> damaged = {"{first", "[{\"url\": \"https://second.example/\"", "third"};
        for (const QByteArray &content : damaged) {
            write_bytes(path, content);
            add_record(path, "https://new.example/", "New");
        }

        const QStringList aside = {path + ".bad", path + ".bad.1", path + ".bad.2"};
        for (int i = 0; i < aside.size(); ++i)
            QCOMPARE(read_bytes(aside[i]), damaged[i]);
        QVERIFY(!QFile::exists(path + ".bad.3"));
        QCOMPARE(_files->load(path).size(), std::size_t(1));
        // Each notice names the copy it made, not the first one.
        QCOMPARE(told.size(), 3);
        for (int i = 0; i < aside.size(); ++i) {
            const QString notice = told[i][0].toString();
            QVERIFY2(notice.contains(QDir::toNativeSeparators(aside[i]) + QLatin1Char(' ')),
                     qPrintable(notice));
        }
    }

    void unreadableFileThatCannotBeMovedIsNeverOverwritten()
    {
        const QByteArray damaged("[{\"url\": \"https://keep.example/\"");
        write_bytes(_history, damaged);
        // Every name a copy could take is in the way: a folder with content
        // at the first, earlier copies at the others.
        QVERIFY(QDir().mkpath(_history + ".bad/inside"));
        for (int copy = 1; copy < MAX_SET_ASIDE_COPIES; ++copy)
            write_bytes(_history + ".bad." + QString::number(copy), "older");
        QSignalSpy told(_problems.get(), &FileProblems::problem);

        add_record(_history, "https://a.example/", "A");
        add_record(_history, "https://b.example/", "B");
        _files->save(_history, {});
        QCOMPARE(read_bytes(_history), damaged);
        QCOMPARE(told.size(), 1);
        QVERIFY(QFileInfo(_history + ".bad/inside").isDir());

        // Once a name is free, the damaged file is kept there and work goes on.
        const QString freed = _history + ".bad.42";
        QVERIFY(QFile::remove(freed));
        add_record(_history, "https://c.example/", "C");
        QCOMPARE(read_bytes(freed), damaged);
        QCOMPARE(read_bytes(_history + ".bad.41"), QByteArray("older"));
        QCOMPARE(_files->load(_history).size(), std::size_t(1));
        QCOMPARE(told.size(), 2);
        QVERIFY(told[1][0].toString().contains(QDir::toNativeSeparators(freed)));
    }

    void danglingLinkHoldsItsName()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs symbolic links");
#else
        write_bytes(_history, "{broken");
        const QString link = _history + ".bad";
        QVERIFY(QFile::link(_dir->path() + "/nowhere", link));
        add_record(_history, "https://a.example/", "A");
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(!QFile::exists(_dir->path() + "/nowhere"));
        QCOMPARE(read_bytes(link + ".1"), QByteArray("{broken"));
#endif
    }

    void crashWhileSavingLeavesOldFile()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs fork and a file size limit");
#else
        write_bytes(_history, OLD_HISTORY);
        const RecordList big = big_history(3000);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The kernel kills this process with SIGXFSZ as soon as the new
            // file grows past 4 KiB: a crash in the middle of the save.
            signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            _files->save(_history, big);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ,
                 "the save was not cut short");
        QCOMPARE(read_bytes(_history), QByteArray(OLD_HISTORY));
        QCOMPARE(_files->load(_history).size(), std::size_t(1));
#endif
    }

    void failedSaveKeepsOldFileAndIsReported()
    {
#if !defined(Q_OS_UNIX)
        QSKIP("needs a file size limit");
#else
        write_bytes(_history, OLD_HISTORY);
        QSignalSpy told(_problems.get(), &FileProblems::problem);
        rlimit old_limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        const auto old_handler = signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG
        rlimit limit = old_limit;
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        _files->save(_history, big_history(3000));
        setrlimit(RLIMIT_FSIZE, &old_limit);
        signal(SIGXFSZ, old_handler);

        QCOMPARE(read_bytes(_history), QByteArray(OLD_HISTORY));
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0][0].toString().contains("history.json"));
        // No temporary file is left behind.
        QCOMPARE(QDir(_dir->path()).entryList(QDir::Files), QStringList{"history.json"});
#endif
    }

    // A profile reset deletes the files once saving them is stopped: a save
    // already under way must have ended by then, or it would bring a file
    // back after the deletion; and nothing saves them afterwards.
    void stopSavingWaitsForTheSaveUnderWay()
    {
        write_bytes(_history, OLD_HISTORY);
        QSignalSpy told(_problems.get(), &FileProblems::problem);
        // A save's temporary file: the only other file of the folder.
        const auto temporary_files = [this] {
            QStringList files = QDir(_dir->path()).entryList(QDir::Files | QDir::Hidden);
            files.removeAll(QStringLiteral("history.json"));
            return files;
        };

        // The save is seen under way by its temporary file. One that ends
        // before it was seen is made again, longer.
        RecordList saving_records;
        std::future<bool> saving;
        bool seen = false;
        for (int count = 20000; !seen && count <= 8 * 20000; count *= 2) {
            saving_records = big_history(count);
            saving = std::async(std::launch::async,
                                [this, &saving_records] { return _files->save(_history, saving_records); });
            while (!seen && saving.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                seen = !temporary_files().isEmpty();
            if (!seen)
                QVERIFY(saving.get());
        }
        QVERIFY2(seen, "no save was ever seen under way");

        _files->stop_saving({_history, _bookmarks});
        // Back from it: the save has ended, and left the whole new file.
        QCOMPARE(temporary_files(), QStringList());
        const QByteArray saved = serialize_records(saving_records, platform_line_end());
        QVERIFY(read_bytes(_history) == saved);
        QVERIFY(saving.get());

        // Later saves to those files are refused, without a word to the user.
        const RecordList old_records = records_from(OLD_HISTORY);
        QVERIFY(!_files->save(_history, old_records));
        QVERIFY(!_files->save(_bookmarks, old_records));
        QVERIFY(!add_record(_history, "https://late.example/", "Late"));
        QVERIFY(read_bytes(_history) == saved);
        QVERIFY(!QFileInfo::exists(_bookmarks));
        QCOMPARE(told.size(), 0);
        // Other files of the folder are saved as before.
        const QString other = _dir->filePath(QStringLiteral("adblock_allowlist.json"));
        QVERIFY(_files->save(other, old_records));
        QCOMPARE(_files->load(other), old_records);
    }
};

QTEST_GUILESS_MAIN(TestRecordFiles)
#include "tst_recordfiles.moc"
