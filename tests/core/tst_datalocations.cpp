/*
 * Checks how the data folder is chosen on each platform and that start-up then creates it. The
 * data-driven test passes `data_dir_for` a platform, an APPDATA-style value, an XDG value and the
 * fixed home "/home/u", then compares the folder it returns. The second test points
 * `XDG_DATA_HOME` at a nested path that does not exist yet and builds the locations from the
 * environment and an install prefix. It then checks that `make_private_folder` creates the folder,
 * that the settings and logo paths come out as expected, and that a second call also succeeds.
 */
#include "core/datalocations.h"
#include "core/privatefiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestDataLocations : public QObject
{
    Q_OBJECT
private slots:
    void dataDirByPlatform_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("appdata");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("expected");
        const int win = int(Platform::Windows), mac = int(Platform::MacOS),
                  unix_ = int(Platform::OtherUnix);
        QTest::newRow("windows appdata") << win << "C:/Users/a/AppData/Roaming" << QString()
                                         << "C:/Users/a/AppData/Roaming/Quorvel";
        // With no APPDATA value on Windows, the folder falls back to the home passed in, "/home/u"
        // plus "/Quorvel".
        QTest::newRow("windows no appdata") << win << QString() << QString() << "/home/u/Quorvel";
        // Not "/Quorvel" at the root of the drive.
        QTest::newRow("windows empty appdata") << win << QString("") << QString()
                                               << "/home/u/Quorvel";
        // On macOS neither "x" nor "y" appears in the expected path, so both values are ignored
        // and only the home is used.
        QTest::newRow("macos") << mac << "x" << "y"
                               << "/home/u/Library/Application Support/Quorvel";
        QTest::newRow("xdg set") << unix_ << QString() << "/data" << "/data/Quorvel";
        QTest::newRow("xdg unset") << unix_ << QString() << QString()
                                   << "/home/u/.local/share/Quorvel";
        // An empty XDG value is treated as unset, the same rule as the empty Windows case above.
        QTest::newRow("xdg empty") << unix_ << QString() << QString("")
                                   << "/home/u/.local/share/Quorvel";
    }
    void dataDirByPlatform()
    {
        QFETCH(int, platform);
        QFETCH(QString, appdata);
        QFETCH(QString, xdg);
        QFETCH(QString, expected);
        // The home is fixed here, so the expected paths do not depend on the home of whoever runs
        // the tests.
        QCOMPARE(data_dir_for(Platform(platform), appdata, xdg, QStringLiteral("/home/u")),
                 expected);
    }

    void initCreatesNestedDataDir()
    {
        QTemporaryDir tmp;
        const QString xdg = tmp.path() + QStringLiteral("/a/b");
        // The "a/b" parents do not exist yet, so the isDir check below shows that the folder is
        // made together with its parents; the variable stays set for the rest of the process.
        qputenv("XDG_DATA_HOME", xdg.toLocal8Bit());
        // As start-up finds the folder and makes it.
        const DataLocations locations = data_locations_from_environment(QStringLiteral("/opt/quorvel"));
        QVERIFY(make_private_folder(locations.DATA_DIR));
        QVERIFY(QFileInfo(xdg + QStringLiteral("/Quorvel")).isDir());
        QCOMPARE(locations.SETTINGS_PATH, xdg + QStringLiteral("/Quorvel/settings.json"));
        // The logo path is built from the prefix passed in, not from `XDG_DATA_HOME`:
        // "/opt/quorvel" plus "/assets/ui/quorvel_logo.png".
        QCOMPARE(locations.LOGO_PATH, QStringLiteral("/opt/quorvel/assets/ui/quorvel_logo.png"));
        // An existing folder is no error.
        QVERIFY(make_private_folder(locations.DATA_DIR));
    }
};

QTEST_GUILESS_MAIN(TestDataLocations)
#include "tst_datalocations.moc"
