// The logo as the search pages' scripts show it: read from the bundle's
// file once, and kept.

#include "search/searchlogo.h"

#include "core/datalocations.h"
#include "tempdatadir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

class TestSearchLogo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        QVERIFY(QFile::exists(_data->locations().LOGO_PATH));
        _shipped_logo = _data->locations().LOGO_PATH;
    }

    // The PNG is placed under assets/ui in a fresh directory so data_locations_for resolves
    // LOGO_PATH to it. The expected URI is built by hand from the file's bytes.
    void logoIsReadOnce()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("assets/ui"))));
        const QString path = dir.filePath(QStringLiteral("assets/ui/quorvel_logo.png"));
        QVERIFY(QFile::copy(_shipped_logo, path));
        const DataLocations locations = data_locations_for(dir.path(), _data->path());
        QCOMPARE(locations.LOGO_PATH, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString expected =
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(file.readAll().toBase64());
        file.close();

        SearchLogo logo(locations.LOGO_PATH);
        QCOMPARE(logo.get_logo_data_uri(), expected);
        // The base64 text must be a single line, with no line breaks.
        QVERIFY(!expected.contains(QLatin1Char('\n')));
        // Later calls never touch the file.
        QVERIFY(QFile::remove(path));
        // read_png reads the path again and now finds nothing, while get_logo_data_uri still
        // returns the URI it kept.
        QVERIFY(logo.read_png().isEmpty());
        QCOMPARE(logo.get_logo_data_uri(), expected);
    }

private:
    std::unique_ptr<TempDataDir> _data;
    QString _shipped_logo;
};

// The GUI-less main is enough, since no widgets are involved.
QTEST_GUILESS_MAIN(TestSearchLogo)
#include "tst_searchlogo.moc"
