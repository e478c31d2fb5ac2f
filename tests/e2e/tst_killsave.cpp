// A save interrupted by a crash: a writer process saves the settings, the
// history and the bookmarks over and over with growing content and is
// killed (SIGKILL) at random moments. Every file left behind must be one
// complete version that was written, never a torn or empty one. The same
// run against a writer that saves in place shows the check can see a torn
// file at all.
#include "savefixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using savefixture::File;

class TestKillSave : public QObject
{
    Q_OBJECT
private slots:
    void killedMidSave_data()
    {
        QTest::addColumn<bool>("in_place");
        QTest::addColumn<int>("kills");
        QTest::addColumn<bool>("background");
        QTest::newRow("atomic saves") << false << 150 << false;
        QTest::newRow("in-place saves (control)") << true << 60 << false;
        QTest::newRow("visits written in the background") << false << 60 << true;
    }

    void killedMidSave()
    {
        QFETCH(bool, in_place);
        QFETCH(int, kills);
        QFETCH(bool, background);

        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString folder = data.filePath(QStringLiteral("Quorvel"));
        const struct
        {
            File file;
            QString path;
        } files[] = {{File::Settings, folder + QStringLiteral("/settings.json")},
                     {background ? File::Visits : File::History, folder + QStringLiteral("/history.json")},
                     {File::Bookmarks, folder + QStringLiteral("/bookmarks.json")}};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());

        int saves_tried = 0;
        int torn = 0;
        int last_version[3] = {0, 0, 0};
        QRandomGenerator random(20240611u + (in_place ? 1u : 0u) + (background ? 2u : 0u));
        for (int kill = 0; kill < kills; ++kill) {
            QProcess writer;
            writer.setProcessEnvironment(environment);
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments;
            if (in_place)
                arguments << QStringLiteral("--direct");
            if (background)
                arguments << QStringLiteral("--background");
            writer.start(QStringLiteral(QUORVEL_SAVEWRITER), arguments);
            QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
            // Saving has begun once the first version is announced; the
            // kill falls anywhere in the next 40 ms.
            QVERIFY2(writer.waitForReadyRead(30000), "the writer never started saving");
            QThread::usleep(random.bounded(40000));
            writer.kill();
            QVERIFY(writer.waitForFinished(30000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            saves_tried += 3 * int(writer.readAllStandardOutput().count('\n'));

            for (int i = 0; i < 3; ++i) {
                QFile file(files[i].path);
                if (!file.exists())
                    continue; // killed before the first save ever finished
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray found = file.readAll();
                const std::optional<int> version = savefixture::version_of(files[i].file, found);
                if (!version || found != savefixture::bytes(files[i].file, *version)) {
                    ++torn;
                    continue;
                }
                if (!in_place) {
                    QVERIFY2(*version >= last_version[i], "a file went back to an older version");
                    last_version[i] = *version;
                }
            }
        }

        // Temporary files of interrupted saves stay behind; they are
        // counted, as they are no harm to the files themselves.
        const QStringList left_over =
            QDir(folder).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral(
                "^(settings|history|bookmarks)\\.json\\..+")));
        qInfo("%s: saves tried %d, kills %d, files found torn or truncated %d, "
              "temporary files left %lld",
              QTest::currentDataTag(), saves_tried, kills, torn, qlonglong(left_over.size()));
        if (in_place)
            QVERIFY2(torn > 0, "the check never saw the torn file an in-place save leaves");
        else
            QCOMPARE(torn, 0);
    }

    // The program ends right after a visit, its write still queued: the
    // visit is in the file all the same.
    void visitJustBeforeQuitIsKept()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QString folder = data.filePath(QStringLiteral("Quorvel"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/history.json");
        // Large enough that writing it takes a while.
        QFile history(path);
        QVERIFY(history.open(QIODevice::WriteOnly));
        history.write(savefixture::bytes(File::Visits, 50000));
        history.close();

        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(QUORVEL_SAVEWRITER), {QStringLiteral("--visit-and-quit")});
        // Generous: the sanitizer build reads and writes the large file many
        // times slower, and on a busy machine took over a minute.
        QVERIFY(writer.waitForFinished(300000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);

        QVERIFY(history.open(QIODevice::ReadOnly));
        const auto parsed = nlohmann::ordered_json::parse(history.readAll());
        QCOMPARE(parsed.size(), std::size_t(50001));
        QCOMPARE(parsed.back()["url"].get<std::string>(), std::string("https://quit.example/"));
        QCOMPARE(parsed[49999], savefixture::visit(50000));
    }
};

QTEST_GUILESS_MAIN(TestKillSave)
#include "tst_killsave.moc"
