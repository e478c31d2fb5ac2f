/*
 * Drives the start-up helpers under QTest: user-agent cleaning, web-engine profile setup, the
 * first-run settings gate, Chromium flag assembly and the engine's log filter. The gate tests hand
 * settings_for_start a DialogRunner built by DialogAnswer. That runner reads the SettingsDialog
 * widget it is given, accepts or rejects it and returns the dialog's result, so no real dialog
 * loop runs. Each test makes its own TempDataDir, so a settings file one row writes never reaches
 * another. Each data-driven slot is paired with a _data slot, which QTest runs first to fill the
 * rows.
 */
#include "core/datalocations.h"
#include "core/qtcompat.h"
#include "settings/settingsdialog.h"
#include "app/startup.h"
#include "modalanswers.h"
#include "tempdatadir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTest>
#include <QWebEngineProfile>

using namespace quorvel;

namespace {

// Writes bytes over path. If the file cannot be opened, QVERIFY records the failure and returns
// from this helper only, so the calling test goes on.
void write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty file compare the same.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the first-run dialog: records what it showed, then accepts or closes it.
struct DialogAnswer
{
    // When false, the runner returns QDialog::Rejected without touching the dialog.
    bool accept = true;
    // Counts calls of the runner; the gate tests expect exactly one call or none.
    int shown = 0;
    // Captured before any answer, so a test can check which engine the gate put in front of the
    // user.
    QString engine_shown;
    QString custom_url_shown;
    // Counts accepts that the dialog turned down while Custom URL was chosen, after which the
    // runner retried with a new address.
    int refused = 0;

    // The lambda captures this, so the DialogAnswer must outlive every call of the returned
    // runner; each test keeps it on the stack through settings_for_start.
    DialogRunner runner()
    {
        return [this](QWidget *widget) {
            // The static_cast takes the widget to be a SettingsDialog, whose public engine_combo
            // and custom_url_input are read directly.
            auto *dialog = static_cast<SettingsDialog *>(widget);
            ++shown;
            engine_shown = dialog->engine_combo->currentText();
            custom_url_shown = dialog->custom_url_input->text();
            if (!accept)
                return int(QDialog::Rejected);
            // accept() can leave result() short of Accepted when the dialog refuses its current
            // values; the check below tells that case apart.
            dialog->accept();
            // Refused as it stands: mended as a user would.
            if (dialog->result() != QDialog::Accepted
                && dialog->engine_combo->currentText() == QLatin1String("Custom URL")) {
                ++refused;
                // The replacement is an https address holding {}, the shape the 'custom web
                // address' row shows the gate keeps without a dialog.
                dialog->custom_url_input->setText(QStringLiteral("https://mended.example/?q={}"));
                dialog->accept();
            }
            // Returned as the exec()-style code the gate reads; if the mended address were refused
            // too, this would not be Accepted.
            return dialog->result();
        };
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives an agent string, the engine version to strip and the expected result. The
    // token goes with the one blank after it: "QtWebEngine/6.11.0 a QtWebEngine/6.11.0 b" becomes
    // "a b". A trailing token with no blank after it, or a different version such as 6.4.2, is
    // left as it is.
    void userAgent_data()
    {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("cleaned");
        const QString chrome = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 "
                                              "(KHTML, like Gecko) ");
        QTest::newRow("6.11.0 once")
            << chrome + "QtWebEngine/6.11.0 Chrome/134.0 Safari/537.36" << "6.11.0"
            << chrome + "Chrome/134.0 Safari/537.36";
        QTest::newRow("6.11.0 twice") << "QtWebEngine/6.11.0 a QtWebEngine/6.11.0 b"
                                      << "6.11.0" << "a b";
        QTest::newRow("other version untouched") << "QtWebEngine/6.4.2 Chrome/102" << "6.11.0"
                                                 << "QtWebEngine/6.4.2 Chrome/102";
        QTest::newRow("no trailing blank untouched") << "x QtWebEngine/6.11.0" << "6.11.0"
                                                     << "x QtWebEngine/6.11.0";
    }
    void userAgent()
    {
        QFETCH(QString, agent);
        QFETCH(QString, version);
        QFETCH(QString, cleaned);
        QCOMPARE(clean_user_agent(agent, version), cleaned);
    }

    // Configures a real named profile against the temporary locations. The profile's own agent
    // still holds a QtWebEngine/ token, while the returned agent has the running version's token
    // removed and keeps Chrome/.
    void profileIsConfigured()
    {
        TempDataDir data;
        QWebEngineProfile profile(QStringLiteral("Quorvel"));
        const QString agent = configure_profile(&profile, data.locations());
        QVERIFY(profile.httpUserAgent().contains(QStringLiteral("QtWebEngine/")));
        QVERIFY(!agent.contains(QStringLiteral("QtWebEngine/") + running_web_engine_version()));
        QVERIFY(agent.contains(QStringLiteral("Chrome/")));
        QCOMPARE(profile.persistentStoragePath(), data.locations().PROFILE_STORAGE_PATH);
        QCOMPARE(profile.cachePath(), data.locations().PROFILE_CACHE_PATH);
        QCOMPARE(profile.httpCacheMaximumSize(), 52428800);
        // A profile built with a storage name is disk-backed, so isOffTheRecord stays false.
        QVERIFY(!profile.isOffTheRecord());
    }

    // Rows pair a stored settings file with whether the gate must show the dialog and which engine
    // that dialog shows first. replace turns single quotes into double quotes so the JSON can be
    // written readably here.
    void firstRunGate_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no file
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("engine_shown");
        QTest::newRow("no file") << QByteArray() << true << "Google Search";
        QTest::newRow("empty object") << QByteArray("{}") << true << "Google Search";
        // search_engine2 is not the key the gate reads, so the record counts as incomplete and the
        // dialog opens on Google Search, not on DuckDuckGo.
        QTest::newRow("experience only: defaults, not the stored values")
            << QByteArray("{'experience': 'cleanups', 'search_engine2': 'DuckDuckGo'}").replace('\'', '"') << true
            << "Google Search";
        QTest::newRow("complete") << QByteArray("{'search_engine': 'DuckDuckGo', 'experience': 'quorvel'}").replace('\'', '"')
                                  << false << "";
        // An unknown engine name opens the dialog, which starts on Google Search.
        QTest::newRow("unknown engine is mended with its own values")
            << QByteArray("{'search_engine': 'Yahoo', 'experience': 'quorvel'}").replace('\'', '"') << true
            << "Google Search";
        // With '__custom__' and an empty, script or {}-less address, the dialog opens on Custom
        // URL and the runner's first accept is refused until the address is mended.
        QTest::newRow("custom without address")
            << QByteArray("{'search_engine': '__custom__', 'experience': 'default', 'custom_url': ''}").replace('\'', '"')
            << true << "Custom URL";
        // The typed words would run as a script in the current site.
        QTest::newRow("custom script address is mended")
            << QByteArray("{'search_engine': '__custom__', 'experience': 'default', "
                          "'custom_url': 'javascript:alert({})'}").replace('\'', '"')
            << true << "Custom URL";
        QTest::newRow("custom address without {} is mended")
            << QByteArray("{'search_engine': '__custom__', 'experience': 'default', "
                          "'custom_url': 'https://s.example/'}").replace('\'', '"')
            << true << "Custom URL";
        // A web address holding {} passes, so no dialog is shown and engine_shown stays empty.
        QTest::newRow("custom web address")
            << QByteArray("{'search_engine': '__custom__', 'experience': 'default', "
                          "'custom_url': 'https://s.example/?q={}'}").replace('\'', '"')
            << false << "";
    }
    void firstRunGate()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, dialog);
        QFETCH(QString, engine_shown);
        TempDataDir data;
        // An empty stored value leaves the settings path without a file, which is what the 'no
        // file' row needs.
        if (!stored.isEmpty())
            write_all(data.locations().SETTINGS_PATH, stored);
        DialogAnswer answer;
        // Every row accepts, so the gate must always return settings that are complete and
        // resolvable.
        const std::optional<Settings> settings = settings_for_start(data.locations().SETTINGS_PATH, answer.runner());
        QVERIFY(settings);
        QCOMPARE(answer.shown, dialog ? 1 : 0);
        QCOMPARE(answer.engine_shown, engine_shown);
        QVERIFY(is_complete_settings(*settings));
        QVERIFY(is_resolvable_settings(*settings));
        // A custom address shown to be mended is refused until it is.
        QCOMPARE(answer.refused, engine_shown == QLatin1String("Custom URL") ? 1 : 0);
        if (dialog) {
            // The accepted record is on disk before start-up goes on.
            QCOMPARE(read_all(data.locations().SETTINGS_PATH),
                     format_settings(*settings, "\n"));
        } else {
            // Without a dialog the gate must not rewrite the file: its bytes match exactly what
            // the row stored.
            QCOMPARE(read_all(data.locations().SETTINGS_PATH), stored);
        }
    }

    // Rejecting the first-run dialog makes the gate return nullopt, and no settings file is
    // created.
    void cancelledGateWritesNothing()
    {
        TempDataDir data;
        DialogAnswer answer;
        answer.accept = false;
        QVERIFY(!settings_for_start(data.locations().SETTINGS_PATH, answer.runner()));
        QVERIFY(!QFile::exists(data.locations().SETTINGS_PATH));
    }

    // The user's switches and the command line's reach the engine beside
    // the program's own, which never replace them.
    void chromiumFlags_data()
    {
        QTest::addColumn<QByteArray>("users");
        QTest::addColumn<QStringList>("passed");
        // expected is whatever follows the CHROMIUM_FLAGS prefix. Each kept switch ends in one
        // blank, and a user value made only of blanks adds nothing.
        QTest::addColumn<QByteArray>("expected"); // after the program's own
        QTest::addColumn<QStringList>("left_out");
        QTest::newRow("nothing of the user's") << QByteArray() << QStringList() << QByteArray()
                                               << QStringList();
        QTest::newRow("the user's kept")
            << QByteArray("--remote-debugging-port=9222 --lang=de") << QStringList()
            << QByteArray("--remote-debugging-port=9222 --lang=de ") << QStringList();
        QTest::newRow("blank value of the user's") << QByteArray("   ") << QStringList()
                                                   << QByteArray() << QStringList();
        QTest::newRow("command line after the user's, so it wins")
            << QByteArray("--lang=de") << QStringList{"--lang=fr", "--disable-gpu"}
            << QByteArray("--lang=de --lang=fr --disable-gpu ") << QStringList();
        // A switch containing a blank is wrapped in double quotes so that it stays one switch.
        QTest::newRow("a blank in a switch is quoted")
            << QByteArray() << QStringList{"--user-agent=A B"}
            << QByteArray("\"--user-agent=A B\" ") << QStringList();
        // A switch that itself contains a double quote cannot be quoted. It is dropped and
        // reported through left_out, while later switches still pass.
        QTest::newRow("a double quote cannot be written")
            << QByteArray() << QStringList{"--user-agent=\"A\"", "--disable-gpu"}
            << QByteArray("--disable-gpu ") << QStringList{"--user-agent=\"A\""};
    }
    void chromiumFlags()
    {
        QFETCH(QByteArray, users);
        QFETCH(QStringList, passed);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, left_out);
        QStringList left;
        // chromium_flags takes the user's value, the command-line switches and a list that it
        // fills with the switches it leaves out.
        QCOMPARE(chromium_flags(users, passed, &left), QByteArray(CHROMIUM_FLAGS) + expected);
        QCOMPARE(left, left_out);
    }

    // The web engine's context dump (GL type, init parameters, ...) comes at
    // info level; the category's warnings still reach the terminal.
    void engineContextDumpIsQuiet()
    {
        quiet_engine_context_dump();
        // A category of that name is built after the call, so its enabled levels are checked as
        // they stand under the installed filter.
        const QLoggingCategory context("qt.webenginecontext");
        QVERIFY(!context.isInfoEnabled());
        QVERIFY(!context.isDebugEnabled());
        QVERIFY(context.isWarningEnabled());
        QVERIFY(context.isCriticalEnabled());
    }

    // The dialog would otherwise come back at every start with no word why.
    void unsavedFirstRunSettingsAreToldAndUsed()
    {
        TempDataDir data;
        // A folder where the file should be: no save can replace it.
        QVERIFY(QDir().mkpath(data.locations().SETTINGS_PATH));
        ModalAnswers answers;
        ModalAnswers::BoxSeen seen;
        // The warning box is answered with OK, and what it showed is read back from seen below.
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &seen));
        DialogAnswer answer;
        const std::optional<Settings> settings = settings_for_start(data.locations().SETTINGS_PATH, answer.runner());

        QCOMPARE(answer.shown, 1);
        QVERIFY(answers.done());
        QCOMPARE(seen.title, QStringLiteral("Settings Not Saved"));
        QCOMPARE(seen.text, QStringLiteral("The settings could not be written to %1.")
                                .arg(QDir::toNativeSeparators(data.locations().SETTINGS_PATH)));
        QCOMPARE(seen.icon, int(QMessageBox::Warning));
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
        // This run goes on with what the user chose.
        QVERIFY(settings);
        QCOMPARE((*settings)["search_engine"], "Google Search");
        QCOMPARE((*settings)["experience"], "default");
        // The folder that blocked the save is still in place afterwards.
        QVERIFY(QFileInfo(data.locations().SETTINGS_PATH).isDir());
    }

    // Bytes that are not JSON send the gate to the dialog, and the original file is kept beside
    // the settings path under a .bad suffix.
    void corruptFileIsKeptAsideAndGateRuns()
    {
        TempDataDir data;
        write_all(data.locations().SETTINGS_PATH, "{not json");
        DialogAnswer answer;
        // The warning box is modal; close it as soon as it shows.
        QTimer::singleShot(0, [] {
            // A zero-delay timer fires only once an event loop runs, and here the first loop to
            // run is the warning box's own, so the box is the active modal widget.
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        const std::optional<Settings> settings = settings_for_start(data.locations().SETTINGS_PATH, answer.runner());
        QVERIFY(settings);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(read_all(data.locations().SETTINGS_PATH + QStringLiteral(".bad")), QByteArray("{not json"));
    }
};

// QTEST_MAIN with widgets in use builds a QApplication, which the gate's dialog and warning box
// need.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
