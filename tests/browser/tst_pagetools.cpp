// Find in page, zoom, print to PDF, developer tools and full screen.
#include "browser/pdfexport.h"
#include "browser/zoom.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPageTools : public QObject
{
    Q_OBJECT
private slots:
    void zoomLabel_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("label");
        QTest::newRow("default") << 1.0 << "100%";
        QTest::newRow("half goes to even, down") << 0.625 << "62%";
        QTest::newRow("half goes to even, up") << 0.375 << "38%";
        QTest::newRow("half at the lower limit") << 0.125 << "12%";
        QTest::newRow("error above") << 1.2000000000000002 << "120%";
        QTest::newRow("error below") << 0.30000000000000004 << "30%";
        QTest::newRow("just under a whole number") << 0.9999999 << "100%";
        QTest::newRow("just under a half") << 1.00499 << "100%";
        QTest::newRow("just over a half") << 1.00501 << "101%";
        QTest::newRow("minimum") << 0.25 << "25%";
        QTest::newRow("maximum") << 5.0 << "500%";
    }
    void zoomLabel()
    {
        QFETCH(double, factor);
        QFETCH(QString, label);
        QCOMPARE(zoom_label_text(factor), label);
    }

    void zoomStepsStopAtTheLimits()
    {
        double f = 1.0;
        QStringList labels;
        for (int i = 0; i < 9; ++i) {
            f = zoomed_out(f);
            labels << zoom_label_text(f);
        }
        QCOMPARE(labels.join(QLatin1Char(' ')),
                 QStringLiteral("90% 80% 70% 60% 50% 40% 30% 25% 25%"));
        QCOMPARE(f, ZOOM_MIN);

        f = 1.0;
        for (int i = 0; i < 60; ++i) {
            f = zoomed_in(f);
            QVERIFY(f <= ZOOM_MAX);
        }
        QCOMPARE(f, ZOOM_MAX);
        QCOMPARE(zoom_label_text(zoomed_in(1.0)), QStringLiteral("110%"));
        QCOMPARE(zoom_label_text(zoomed_in(zoomed_in(1.0))), QStringLiteral("120%"));
    }

    void savePdf_data()
    {
        QTest::addColumn<QString>("relative_path");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("saved");
        const QByteArray pdf("%PDF-1.4 new document");
        QTest::newRow("new file") << "out.pdf" << pdf << true;
        QTest::newRow("replaces a file") << "old.pdf" << pdf << true;
        QTest::newRow("no suffix added") << "plain" << pdf << true;
        QTest::newRow("empty result") << "old.pdf" << QByteArray() << false;
        QTest::newRow("no path") << "" << pdf << false;
        QTest::newRow("missing folder") << "missing/out.pdf" << pdf << false;
        QTest::newRow("folder is a file") << "old.pdf/out.pdf" << pdf << false;
        QTest::newRow("path is a folder") << "folder" << pdf << false;
    }
    void savePdf()
    {
        QFETCH(QString, relative_path);
        QFETCH(QByteArray, data);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray old_bytes("%PDF old document");
        {
            QFile old(dir.filePath(QStringLiteral("old.pdf")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(old_bytes);
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

        const QString path = relative_path.isEmpty() ? QString() : dir.filePath(relative_path);
        QCOMPARE(save_pdf(path, data), saved);

        if (saved) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), data);
        } else {
            // Nothing written, nothing left behind, the old file untouched.
            QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
            QFile old(dir.filePath(QStringLiteral("old.pdf")));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), old_bytes);
            QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
        }
    }
};

QTEST_MAIN(TestPageTools)
#include "tst_pagetools.moc"
