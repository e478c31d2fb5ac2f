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

void write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the first-run dialog: records what it showed, then accepts or closes it.
struct DialogAnswer
{
    bool accept = true;
    int shown = 0;
    QString engine_shown;
    QString custom_url_shown;

    DialogRunner runner()
    {
        return [this](QWidget *widget) {
            auto *dialog = static_cast<SettingsDialog *>(widget);
            ++shown;
            engine_shown = dialog->engine_combo->currentText();
            custom_url_shown = dialog->custom_url_input->text();
            if (!accept)
                return int(QDialog::Rejected);
            if (dialog->engine_combo->currentText() == QLatin1String("Custom URL")
                && dialog->custom_url_input->text().trimmed().isEmpty())
                dialog->custom_url_input->setText(QStringLiteral("https://mended.example/?q={}"));
            dialog->accept();
            return dialog->result();
        };
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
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

    void profileIsConfigured()
    {
        TempDataDir data;
        QWebEngineProfile profile(QStringLiteral("Quorvel"));
        const QString agent = configure_profile(&profile);
        QVERIFY(profile.httpUserAgent().contains(QStringLiteral("QtWebEngine/")));
        QVERIFY(!agent.contains(QStringLiteral("QtWebEngine/") + running_web_engine_version()));
        QVERIFY(agent.contains(QStringLiteral("Chrome/")));
        QCOMPARE(profile.persistentStoragePath(), data_locations().PROFILE_STORAGE_PATH);
        QCOMPARE(profile.cachePath(), data_locations().PROFILE_CACHE_PATH);
        QCOMPARE(profile.httpCacheMaximumSize(), 52428800);
        QVERIFY(!profile.isOffTheRecord());
    }

    void firstRunGate_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no file
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("engine_shown");
        QTest::newRow("no file") << QByteArray() << true << "Google Search";
        QTest::newRow("empty object") << QByteArray("{}") << true << "Google Search";
        QTest::newRow("experience only: defaults, not the stored values")
            << QByteArray("{'experience': 'cleanups', 'search_engine2': 'DuckDuckGo'}").replace('\'', '"') << true
            << "Google Search";
        QTest::newRow("complete") << QByteArray("{'search_engine': 'DuckDuckGo', 'experience': 'quorvel'}").replace('\'', '"')
                                  << false << "";
        QTest::newRow("unknown engine is mended with its own values")
            << QByteArray("{'search_engine': 'Yahoo', 'experience': 'quorvel'}").replace('\'', '"') << true
            << "Google Search";
        QTest::newRow("custom without address")
            << QByteArray("{'search_engine': '__custom__', 'experience': 'default', 'custom_url': ''}").replace('\'', '"')
            << true << "Custom URL";
    }
    void firstRunGate()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, dialog);
        QFETCH(QString, engine_shown);
        TempDataDir data;
        if (!stored.isEmpty())
            write_all(data_locations().SETTINGS_PATH, stored);
        DialogAnswer answer;
        const std::optional<Settings> settings = settings_for_start(answer.runner());
        QVERIFY(settings);
        QCOMPARE(answer.shown, dialog ? 1 : 0);
        QCOMPARE(answer.engine_shown, engine_shown);
        QVERIFY(is_complete_settings(*settings));
        QVERIFY(is_resolvable_settings(*settings));
        if (dialog) {
            // The accepted record is on disk before start-up goes on.
            QCOMPARE(read_all(data_locations().SETTINGS_PATH),
                     format_settings(*settings, "\n"));
        } else {
            QCOMPARE(read_all(data_locations().SETTINGS_PATH), stored);
        }
    }

    void cancelledGateWritesNothing()
    {
        TempDataDir data;
        DialogAnswer answer;
        answer.accept = false;
        QVERIFY(!settings_for_start(answer.runner()));
        QVERIFY(!QFile::exists(data_locations().SETTINGS_PATH));
    }

    // The web engine's context dump (GL type, init parameters, ...) comes at
    // info level; the category's warnings still reach the terminal.
    void engineContextDumpIsQuiet()
    {
        quiet_engine_context_dump();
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
        QVERIFY(QDir().mkpath(data_locations().SETTINGS_PATH));
        ModalAnswers answers;
        ModalAnswers::BoxSeen seen;
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &seen));
        DialogAnswer answer;
        const std::optional<Settings> settings = settings_for_start(answer.runner());

        QCOMPARE(answer.shown, 1);
        QVERIFY(answers.done());
        QCOMPARE(seen.title, QStringLiteral("Settings Not Saved"));
        QCOMPARE(seen.text, QStringLiteral("The settings could not be written to %1.")
                                .arg(QDir::toNativeSeparators(data_locations().SETTINGS_PATH)));
        QCOMPARE(seen.icon, int(QMessageBox::Warning));
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
        // This run goes on with what the user chose.
        QVERIFY(settings);
        QCOMPARE((*settings)["search_engine"], "Google Search");
        QCOMPARE((*settings)["experience"], "default");
        QVERIFY(QFileInfo(data_locations().SETTINGS_PATH).isDir());
    }

    void corruptFileIsKeptAsideAndGateRuns()
    {
        TempDataDir data;
        write_all(data_locations().SETTINGS_PATH, "{not json");
        DialogAnswer answer;
        // The warning box is modal; close it as soon as it shows.
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        const std::optional<Settings> settings = settings_for_start(answer.runner());
        QVERIFY(settings);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(read_all(data_locations().SETTINGS_PATH + QStringLiteral(".bad")), QByteArray("{not json"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
