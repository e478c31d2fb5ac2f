// The installed layout: `cmake --install` into a temporary prefix puts the
// executable with its images in one folder, a launcher on the PATH, a valid
// desktop entry and the theme icons where desktops look for them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

class TestInstall : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir _prefix;

    // Every path a test checks is taken relative to the one install prefix, so "bin/quorvel"
    // becomes "<prefix>/bin/quorvel".
    QString _path(const QString &relative) const { return _prefix.filePath(relative); }

    // The one installed desktop entry, read back as key/value lines of its
    // main group.
    QMap<QString, QString> _desktop_entry() const
    {
        QMap<QString, QString> entry;
        QFile file(_path(QStringLiteral("share/applications/quorvel.desktop")));
        // A missing or unreadable file gives an empty map, so the later comparisons fail on empty
        // values instead of stopping here.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return entry;
        bool in_main_group = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Each group header resets the flag, so keys from any later group, such as a desktop
            // action, cannot overwrite the main group's Name or Exec.
            if (line.startsWith(QLatin1Char('[')))
                in_main_group = line == QLatin1String("[Desktop Entry]");
            // Only the first '=' splits the line, so "Exec=quorvel --x=1" keeps "quorvel --x=1"
            // whole; lines with no '=' (index -1), including headers, are skipped.
            const int equals = line.indexOf(QLatin1Char('='));
            if (in_main_group && equals > 0)
                entry.insert(line.left(equals), line.mid(equals + 1));
        }
        return entry;
    }

private slots:
    // Runs once before the test functions, which all read this one installed tree; a failure here
    // stops them all.
    void initTestCase()
    {
        QVERIFY(_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        // Runs "cmake --install <build dir> --prefix <temporary prefix>", with the cmake program
        // and build folder set at build time.
        install.start(QStringLiteral(QUORVEL_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(QUORVEL_BUILD_DIR),
                       QStringLiteral("--prefix"), _prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        // The channels are merged, so on failure the message carries cmake's own output.
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void programAndImagesShareAFolder()
    {
        // The launcher on the PATH is a link; the program resolves it to its
        // real folder, where the images are.
        const QFileInfo launcher(_path(QStringLiteral("bin/quorvel")));
        QVERIFY(launcher.isSymLink());
        // Relative, so the link holds wherever the tree is unpacked (a
        // package's staging folder, then the real prefix).
        const std::filesystem::path link =
            std::filesystem::read_symlink(launcher.filePath().toStdString());
        QVERIFY2(link.is_relative(), link.c_str());
        // canonicalFilePath follows the link to the real file, which must be both a file and
        // executable.
        const QFileInfo program(launcher.canonicalFilePath());
        QVERIFY(program.isFile());
        QVERIFY(program.isExecutable());
        const QDir bundle = program.absoluteDir();
        QCOMPARE(bundle.dirName(), QStringLiteral("quorvel"));
        for (const char *image : {"assets/ui/quorvel_logo.png", "assets/ui/quorvel_appicon.png"})
            QVERIFY2(!QImage(bundle.filePath(QLatin1String(image))).isNull(), image);
    }

    void desktopEntryIsValid()
    {
        const QString path = _path(QStringLiteral("share/applications/quorvel.desktop"));
        QVERIFY(QFileInfo::exists(path));
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (desktop-file-utils)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {path});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray complaints = validate.readAll();
        // Any output at all counts as a failure, even with exit code 0.
        QVERIFY2(validate.exitCode() == 0 && complaints.trimmed().isEmpty(), complaints.constData());

        const QMap<QString, QString> entry = _desktop_entry();
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Quorvel"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("quorvel"));
        // Only the first word of Exec is compared, so arguments after the command, as in "quorvel
        // %U", still pass.
        QCOMPARE(entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0),
                 QStringLiteral("quorvel"));
        const QStringList categories =
            entry.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(categories.contains(QStringLiteral("Network")));
        QVERIFY(categories.contains(QStringLiteral("WebBrowser")));
        const QStringList types =
            entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(types.contains(QStringLiteral("x-scheme-handler/http")));
        QVERIFY(types.contains(QStringLiteral("x-scheme-handler/https")));
    }

    void themeIcons_data()
    {
        QTest::addColumn<int>("size");
        // One data row per size, named like "48x48".
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }

    void themeIcons()
    {
        QFETCH(int, size);
        // Both %1 take the same size, giving for example
        // "share/icons/hicolor/32x32/apps/quorvel.png".
        const QString path =
            _path(QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvel.png").arg(size));
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        // Not an empty square: the mark survives the scaling.
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
        // More than a twentieth of the pixels must be over half opaque; with integer division a
        // 16×16 icon needs over 12 of its 256 pixels, and a 256×256 icon over 3276.
        QVERIFY2(opaque > size * size / 20, "the icon is (nearly) transparent");
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
