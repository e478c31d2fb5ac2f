#include "core/datalocations.h"
#include "settings/settingsfile.h"
#include "tempdatadir.h"

#include <QFile>
#include <QTest>

using namespace quorvel;

namespace {

// Builds a record holding every key, in the exact order the expected text in exactBytes lists
// them; the writer must keep that insertion order rather than sort the keys.
Settings full_record(const std::string &custom_url)
{
    Settings record = Settings::object();
    record["search_engine"] = "__custom__";
    record["experience"] = "default";
    record["disable_ai"] = false;
    record["block_promos"] = false;
    record["enable_adblock"] = true;
    record["enable_history"] = false;
    record["save_cookies"] = false;
    record["custom_url"] = custom_url;
    return record;
}

// A file that cannot be opened reads as an empty array, so a comparison reports a mismatch instead
// of the test aborting.
QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On failure QVERIFY only returns from this helper; the failure is still recorded against the
// running test.
void write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void exactBytes_data()
    {
        QTest::addColumn<QString>("custom_url");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("accented") << QString::fromUtf8("https://caf\u00e9.example/?q={}")
                                  << QByteArray("https://caf\\u00e9.example/?q={}");
        QTest::newRow("emoji beyond the first plane")
            << QString::fromUtf8("https://x.example/\U0001F600?q={}")
            << QByteArray("https://x.example/\\ud83d\\ude00?q={}");
        // The quote and the backslash are each preceded by a backslash.
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c")
                                             << QByteArray("a\\\"b\\\\c");
    }
    void exactBytes()
    {
        QFETCH(QString, custom_url);
        QFETCH(QByteArray, escaped);
        TempDataDir data;
        const QString path = data.locations().SETTINGS_PATH;
        // toStdString gives UTF-8, so the record holds the non-ASCII characters unescaped;
        // escaping happens only when writing.
        QVERIFY(save_settings(path, full_record(custom_url.toStdString())));
        const QByteArray expected = "{\n"
                                    "  \"search_engine\": \"__custom__\",\n"
                                    "  \"experience\": \"default\",\n"
                                    "  \"disable_ai\": false,\n"
                                    "  \"block_promos\": false,\n"
                                    "  \"enable_adblock\": true,\n"
                                    "  \"enable_history\": false,\n"
                                    "  \"save_cookies\": false,\n"
                                    "  \"custom_url\": \""
                                  + escaped + "\"\n}";
        QCOMPARE(read_all(path), expected);
        // And it reads back unchanged.
        const SettingsRead read = load_settings(path);
        QVERIFY(read.record);
        // Comparing as QString proves the escapes decode back to the same characters.
        QCOMPARE(settings_text(*read.record, "custom_url"), custom_url);
    }

    void nullCustomAddressAndWindowsLineEnds()
    {
        Settings record = Settings::object();
        record["search_engine"] = "DuckDuckGo";
        record["custom_url"] = nullptr;
        // The line end passed in separates every line, including the one before the closing brace,
        // and a null value is written as the bare word null.
        QCOMPARE(format_settings(record, "\r\n"),
                 QByteArray("{\r\n  \"search_engine\": \"DuckDuckGo\",\r\n  \"custom_url\": null\r\n}"));
    }

    void missingFileIsAbsent()
    {
        TempDataDir data;
        const QString path = data.locations().SETTINGS_PATH;
        const SettingsRead read = load_settings(path);
        // A missing file is absent rather than damaged: no record, no set-aside copy, and no file
        // created.
        QVERIFY(!read.record);
        QVERIFY(read.set_aside_path.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void unreadableFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Truncated JSON, a top-level array, a top-level string and undecodable bytes all fail to
        // load as a settings object.
        QTest::newRow("not json") << QByteArray("{\"search_engine\": ");
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("string") << QByteArray("\"x\"");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4);
    }
    void unreadableFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        TempDataDir data;
        const QString path = data.locations().SETTINGS_PATH;
        write_all(path, content);
        const SettingsRead read = load_settings(path);
        QVERIFY(!read.record);
        // The damaged file is moved rather than copied: the original path is gone and the ".bad"
        // copy keeps its bytes.
        QCOMPARE(read.set_aside_path, path + QStringLiteral(".bad"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(read_all(read.set_aside_path), content);

        // A later damaged file leaves the first copy alone.
        write_all(path, "later");
        const SettingsRead again = load_settings(path);
        QVERIFY(!again.record);
        // ".bad" is already taken, so the second copy gets the next free name, ".bad.1".
        QCOMPARE(again.set_aside_path, path + QStringLiteral(".bad.1"));
        QCOMPARE(read_all(again.set_aside_path), QByteArray("later"));
        QCOMPARE(read_all(read.set_aside_path), content);
    }

    void completeness_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("complete");
        QTest::newRow("empty object") << QByteArray("{}") << false;
        // JSON is typed with single quotes and turned into double quotes afterwards, so the
        // literals need no escaping.
        QTest::newRow("engine only") << QByteArray("{'search_engine': 'DuckDuckGo'}").replace('\'', '"') << false;
        QTest::newRow("experience only") << QByteArray("{'experience': 'quorvel'}").replace('\'', '"') << false;
        // Completeness needs both search_engine and experience; their values are not checked, only
        // that they are text.
        QTest::newRow("both") << QByteArray("{'search_engine': 'x', 'experience': 'y'}").replace('\'', '"') << true;
        // A key of the wrong type counts as missing, so this record is incomplete even though
        // experience is valid.
        QTest::newRow("engine of wrong type")
            << QByteArray("{'search_engine': 3, 'experience': 'quorvel'}").replace('\'', '"') << false;
    }
    void completeness()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, complete);
        QCOMPARE(is_complete_settings(Settings::parse(json.toStdString())), complete);
    }

    void defaultsAndWrongTypes()
    {
        // The extra key is ignored, and an unexpected experience text such as "cleanups" is passed
        // through as given.
        const Settings record = Settings::parse(QByteArray("{'search_engine': 'DuckDuckGo', 'experience': 'cleanups',                 'disable_ai': 'yes', 'enable_history': true, 'custom_url': 5, 'extra': 1}").replace('\'', '"').toStdString());
        const SettingsValues values = settings_values(record);
        QCOMPARE(values.search_engine, QStringLiteral("DuckDuckGo"));
        QCOMPARE(values.experience, QStringLiteral("cleanups"));
        QCOMPARE(values.disable_ai, false); // a text is no flag
        QCOMPARE(values.block_promos, false);
        // Flags absent from the record default to false.
        QCOMPARE(values.enable_adblock, false);
        QCOMPARE(values.enable_history, true);
        QCOMPARE(values.save_cookies, false);
        // A number under custom_url yields a null string, not "5".
        QVERIFY(values.custom_url.isNull());
    }
};

// Runs with a QCoreApplication only; none of these tests need widgets.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
