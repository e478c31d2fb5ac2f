// Start-up with something hostile in the settings file's place: a named
// pipe (once a hang for ever, no window), a link to /dev/zero (once
// endless memory growth) or a record nested 100,000 deep (once a crash at
// every start). Start-up must say the file could not be read, keep it
// aside, and go on to the first-run form, within a bounded time. The
// session file the same: kept aside, read within a bounded time.
#include "app/startup.h"
#include "browser/sessionstore.h"
#include "core/datalocations.h"
#include "settings/settingsdialog.h"

#include "modalanswers.h"
#include "tempdatadir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <future>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quorvel;

namespace {

// The rows of what can stand in a file's place without being a file, for
// the platforms that have it; each table adds its own further rows.
void add_no_file_rows()
{
    QTest::addColumn<QString>("what");
#if defined(Q_OS_UNIX)
    QTest::newRow("named pipe") << "named pipe";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
#endif
}

// Puts what a row of add_no_file_rows names at `name`; other rows are the
// caller's to make.
bool put_no_file_at(const QByteArray &name, const QString &what)
{
#if defined(Q_OS_UNIX)
    if (what == QLatin1String("named pipe"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (what == QLatin1String("link to /dev/zero"))
        return ::symlink("/dev/zero", name.constData()) == 0;
#endif
    return true;
}

} // namespace

class TestHostileStart : public QObject
{
    Q_OBJECT
private slots:
    void settingsFileInPlaceOfWhatIsNoFile_data()
    {
        add_no_file_rows();
        QTest::newRow("nested 100,000 deep") << "nested";
    }
    void settingsFileInPlaceOfWhatIsNoFile()
    {
        QFETCH(QString, what);
        TempDataDir data;
        const QString path = data.locations().SETTINGS_PATH;
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(put_no_file_at(name, what));
        if (what == QLatin1String("nested")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"search_engine": "DuckDuckGo", "experience": "default", "x": )"
                       + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
        }

        ModalAnswers answers;
        ModalAnswers::BoxSeen seen;
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &seen));
        int dialogs = 0;
        QElapsedTimer timer;
        timer.start();
        const std::optional<Settings> settings = settings_for_start(path, [&dialogs](QWidget *widget) {
            ++dialogs;
            auto *dialog = static_cast<SettingsDialog *>(widget);
            dialog->accept();
            return dialog->result();
        });
        // Far below "for ever", far above a busy machine's slowest start.
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(answers.done());
        QVERIFY2(seen.text.startsWith(QStringLiteral("The settings file could not be read.")),
                 qPrintable(seen.text));
        QCOMPARE(dialogs, 1);
        QVERIFY(settings);
        QVERIFY(QFileInfo(path).isFile());
        const QFileInfo aside(path + QStringLiteral(".bad"));
        QVERIFY(aside.exists() || aside.isSymLink());
    }

    // The session file is read after the lock and the socket are taken: a
    // hang there left later starts handing their addresses to a window
    // that never came.
    void sessionFileInPlaceOfWhatIsNoFile_data()
    {
        add_no_file_rows();
        QTest::newRow("larger than any session") << "large";
    }
    void sessionFileInPlaceOfWhatIsNoFile()
    {
        QFETCH(QString, what);
        TempDataDir data;
        const QString path = session_path(data.locations());
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(put_no_file_at(name, what));
        if (what == QLatin1String("large")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(64) * 1024 * 1024));
        }

        // On a thread of its own, so a read that hangs fails this case
        // instead of the whole run.
        std::future<PreviousSession> reading =
            std::async(std::launch::async, [path] { return read_previous_session(path); });
        const bool finished = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
#if defined(Q_OS_UNIX)
        if (!finished) {
            // A writer that comes and goes lets the blocked reader on.
            const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
#endif
        QVERIFY(finished);
        const PreviousSession previous = reading.get();
        QVERIFY(!previous.record);
        QCOMPARE(previous.set_aside_path, path + QStringLiteral(".bad"));
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    }
};

QTEST_MAIN(TestHostileStart)
#include "tst_hostilestart.moc"
