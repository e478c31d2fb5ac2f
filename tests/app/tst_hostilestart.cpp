// Start-up with something hostile in the settings file's place: a named
// pipe (once a hang for ever, no window), a link to /dev/zero (once
// endless memory growth) or a record nested 100,000 deep (once a crash at
// every start). Start-up must say the file could not be read, keep it
// aside, and go on to the first-run form, within a bounded time.
#include "app/startup.h"
#include "core/datalocations.h"
#include "settings/settingsdialog.h"

#include "modalanswers.h"
#include "tempdatadir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quorvel;

class TestHostileStart : public QObject
{
    Q_OBJECT
private slots:
    void settingsFileInPlaceOfWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("what");
#if defined(Q_OS_UNIX)
        QTest::newRow("named pipe") << "named pipe";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero";
#endif
        QTest::newRow("nested 100,000 deep") << "nested";
    }
    void settingsFileInPlaceOfWhatIsNoFile()
    {
        QFETCH(QString, what);
        TempDataDir data;
        const QString path = data_locations().SETTINGS_PATH;
        const QByteArray name = QFile::encodeName(path);
#if defined(Q_OS_UNIX)
        if (what == QLatin1String("named pipe"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else if (what == QLatin1String("link to /dev/zero"))
            QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
#endif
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
        const std::optional<Settings> settings = settings_for_start([&dialogs](QWidget *widget) {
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
};

QTEST_MAIN(TestHostileStart)
#include "tst_hostilestart.moc"
