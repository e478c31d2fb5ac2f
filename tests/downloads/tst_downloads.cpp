// Downloads as the user meets them: files served from a loopback server,
// accepted by the handler of a named profile (and of a private tab's), each
// with its own progress window and a safe name directly in the download
// folder, whatever name the server proposes; and images saved to the place
// chosen in the save dialog.
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "downloads/downloaddialog.h"
#include "downloads/bytecount.h"
#include "downloads/downloadmanager.h"
#include "downloads/downloadname.h"
#include "downloads/imagesaving.h"
#include "profile/profilecontext.h"

#include "loopbackserver.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using namespace quorvel;

namespace {

// Builds a body of `size` copies of `fill`, so each test can tell its downloads apart by length
// and content.
QByteArray bytes_of(int size, char fill = 'x')
{
    return QByteArray(size, fill);
}

// Serves `body` as a zip attachment named `file_name`. The name goes into the quotes as given,
// without escaping, so callers pass only plain names and leave hostile ones to with_disposition.
LoopbackServer::Response attachment(const QByteArray &body, const QByteArray &file_name)
{
    LoopbackServer::Response response;
    response.content_type = "application/zip";
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                      "attachment; filename=\"" + file_name + "\""));
    return response;
}

// A download whose Content-Disposition is given whole (hostile ones need
// the encoded filename* form for characters a header cannot carry).
LoopbackServer::Response with_disposition(const QByteArray &body, const QByteArray &value)
{
    LoopbackServer::Response response;
    response.content_type = "application/octet-stream";
    response.body = body;
    response.headers.append(qMakePair(QByteArray("Content-Disposition"), value));
    return response;
}

// Every file under `root` (not folders), relative to it.
QSet<QString> files_under(const QString &root)
{
    QSet<QString> files;
    // Hidden and system entries are listed too, so a dropped dot-file such as ".profile" would
    // still appear in the set.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty. A check against a non-empty body then fails, or
    // QTRY keeps polling until the file is there and complete, instead of the test crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a save dialog was asked, and what it answers.
struct FakeSaveDialog
{
    // Returned from every call; a default-constructed, empty answer is what
    // cancelledSaveDialogChangesNothing relies on.
    QString answer;
    // Counts calls so a test can prove the dialog was asked exactly once.
    int calls = 0;
    QWidget *parent = nullptr;
    QString caption, file_name, filter;

    // The lambda captures `this`, so the FakeSaveDialog must outlive every call of the function it
    // returns; each test keeps it on its own stack for the whole test.
    SaveFileDialog fn()
    {
        // Records the parent, caption, proposed name and filter of the latest call, overwriting
        // any earlier ones, then answers.
        return [this](QWidget *p, const QString &c, const QString &n, const QString &f) {
            ++calls;
            parent = p;
            caption = c;
            file_name = n;
            filter = f;
            return answer;
        };
    }
};

} // namespace

class TestDownloads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // TempDataDir must be usable before any path below is built from it.
        QVERIFY(_data.isValid());
        QVERIFY(_server.listen());
        // A named profile stores data on disk, so its storage and cache are placed inside the
        // temporary data folder.
        _profile = new QWebEngineProfile(QStringLiteral("QuorvelDownloads"));
        _profile->setPersistentStoragePath(_data.path() + QStringLiteral("/browser_data"));
        _profile->setCachePath(_data.path() + QStringLiteral("/browser_cache"));
        // Where the engine itself would put them; the manager's folder wins.
        _profile->setDownloadPath(_data.path() + QStringLiteral("/engine default"));
        // Both folders are created once for the whole run; the tests then only add files to them.
        QVERIFY(QDir().mkpath(default_folder()));
        QVERIFY(QDir().mkpath(chosen_folder()));
    }
    void init()
    {
        // Each test starts with no image pending; the last one's windows go.
        _downloads = std::make_unique<DownloadManager>(default_folder());
        // Each test gets a fresh manager bound to the shared profile, so dialog counts and the
        // pending save path start over per test.
        _downloads->handle_downloads_of(_profile);
        // Where windows and tabs find it, as start-up puts it there.
        _data.context().set_downloads(_downloads.get());
        // Clears the server's request log so requestCount checks see only the current test's
        // requests.
        _server.clearRequests();
    }
    void cleanupTestCase()
    {
        // The profile is created with new in initTestCase and freed here, after the last test.
        delete _profile;
    }

    void byteFormat_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Below 1024 bytes the count is printed whole, with a "B" unit.
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("512") << qint64(512) << "512 B";
        QTest::newRow("below 1 KB") << qint64(1023) << "1023 B";
        // From 1024 bytes up, kilobytes with one decimal: 1536 / 1024 = 1.5.
        QTest::newRow("1 KB") << qint64(1024) << "1.0 KB";
        QTest::newRow("1.5 KB") << qint64(1536) << "1.5 KB";
        // Exact halves round to the even digit, as "%.1f" does.
        QTest::newRow("exact 1.25 KB") << qint64(1280) << "1.2 KB";
        QTest::newRow("exact 1.75 KB") << qint64(1792) << "1.8 KB";
        // 1048575 / 1024 is 1023.999…, which prints as "1024.0 KB". The unit switches on the byte
        // count, not on the rounded text.
        QTest::newRow("below 1 MB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1.0 MB";
        // 2359296 / 1048576 is exactly 2.25, which rounds to the even digit, giving 2.2.
        QTest::newRow("exact 2.25 MB") << qint64(2359296) << "2.2 MB";
        QTest::newRow("below 1 GB") << qint64(1073741823) << "1024.0 MB";
        // Gigabytes take two decimals: 1610612736 / 1073741824 = 1.50, and the exact 1.125 rounds
        // to 1.12.
        QTest::newRow("1 GB") << qint64(1073741824) << "1.00 GB";
        QTest::newRow("1.5 GB") << qint64(1610612736) << "1.50 GB";
        QTest::newRow("exact 1.125 GB") << qint64(1207959552) << "1.12 GB";
        // GB is the largest unit: 5 × 1024 GB prints as "5120.00 GB".
        QTest::newRow("5 TB") << qint64(5) * 1099511627776 << "5120.00 GB";
    }
    void byteFormat()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(format_byte_count(bytes), text);
    }

    void defaultImageName_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("name");
        // Only the last path segment is used, so the query and fragment in the next row do not
        // reach the name.
        QTest::newRow("file name") << QUrl("https://img.test/a/b/photo.png") << "photo.png";
        QTest::newRow("query and fragment")
            << QUrl("https://img.test/a/photo.jpg?w=200&h=100#top") << "photo.jpg";
        // Percent-encoding in the segment is decoded, and UTF-8 bytes become the letter é.
        QTest::newRow("encoded") << QUrl("https://img.test/my%20cat%C3%A9.png") << "my caté.png";
        // A path ending in '/' gives an empty name, unlike an empty path, which gets the "image"
        // fallback in the next row.
        QTest::newRow("path ends with slash") << QUrl("https://img.test/gallery/") << "";
        QTest::newRow("empty path") << QUrl("https://img.test") << "image";
        // For a data URL the path is everything after "data:", so the text after its last '/'
        // becomes the name.
        QTest::newRow("data URL")
            << QUrl("data:image/png;base64,iVBORw0KGgo=") << "png;base64,iVBORw0KGgo=";
    }
    void defaultImageName()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, name);
        QCOMPARE(default_image_name(url), name);
    }

    // The name rule alone, on what a hostile server can propose.
    void safeDownloadName_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("safe");
        // 304 letters is longer than any expected result below, so the "long" rows must cut.
        const QString a304 = QString(304, QLatin1Char('a'));
        const QString e_acute = QString::fromUtf8("\u00e9"); // two bytes of UTF-8
        const QString face = QString::fromUtf8("\U0001F600"); // four bytes, two UTF-16 units
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("inner spaces and dots kept") << "my file..v2.tar.gz" << "my file..v2.tar.gz";
        // Leading ".." segments are dropped rather than turned into text, leaving only the last
        // name.
        QTest::newRow("traversal") << "../../evil.sh" << "evil.sh";
        QTest::newRow("into autostart")
            << "../.config/autostart/evil.desktop" << "_config_autostart_evil.desktop";
        // An empty first segment from the leading '/' disappears, and the remaining segments are
        // joined with '_'.
        QTest::newRow("absolute") << "/etc/cron.d/job" << "etc_cron.d_job";
        QTest::newRow("folders") << "dir/sub/slash.txt" << "dir_sub_slash.txt";
        QTest::newRow("backslashes") << "..\\..\\win.bat" << "win.bat";
        // "." and ".." segments are dropped anywhere in the path, and the rest are joined: a, b, c
        // becomes "a_b_c".
        QTest::newRow("dots between") << "a/./b/../c" << "a_b_c";
        // A leading dot becomes '_', so the file is not hidden; "..." shows that each dot of a
        // dots-only name is replaced.
        QTest::newRow("hidden file") << ".bashrc" << "_bashrc";
        QTest::newRow("dots only") << "..." << "___";
        // As the expected text shows, the two leading spaces are dropped, the tab and the newline
        // each become '_', and the spaces next to the name stay.
        QTest::newRow("white space at the ends") << "  \t name.txt \n" << "_ name.txt _";
        // When nothing remains after cleaning, the fallback name "download" is used.
        QTest::newRow("blank") << "   " << "download";
        QTest::newRow("empty") << "" << "download";
        QTest::newRow("separators only") << "../../" << "download";
        // Tab, 0x01, DEL and U+0085 are each replaced by one '_': a, _, b, _, c, _, _, then
        // ".txt".
        QTest::newRow("control characters") << QString::fromUtf8("a\tb\x01" "c\x7f" "\u0085.txt")
                                            << "a_b_c__.txt";
        // The explicit length of 7 keeps the embedded NUL, which fromUtf8 would otherwise treat as
        // the end of the string.
        QTest::newRow("NUL") << QString::fromUtf8("a\0b.txt", 7) << "a_b.txt";
        QTest::newRow("right-to-left override")
            << QString::fromUtf8("report\u202Efdp.exe") << "report_fdp.exe";
        // Twelve bidirectional controls give twelve underscores, one each, before the "x".
        QTest::newRow("every bidi control")
            << QString::fromUtf8("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069x")
            << "____________x";
        QTest::newRow("line separators") << QString::fromUtf8("a\u2028b\u2029c") << "a_b_c";
        // A lone high and a lone low surrogate each become one '_', while the valid "x" between
        // them stays.
        QTest::newRow("broken UTF-16")
            << QString(QChar(0xD800)) + "x" + QChar(0xDC00) << "_x_";
        QTest::newRow("letters of any script") << QString::fromUtf8("Über 日本 ") + face + ".png"
                                               << QString::fromUtf8("Über 日本 ") + face + ".png";
        // 242 letters plus ".txt" is 246 UTF-8 bytes; the stem is cut and the extension kept.
        QTest::newRow("long, extension kept") << a304 + ".txt" << QString(242, 'a') + ".txt";
        // Without an extension, the whole name is cut to the same 246 bytes.
        QTest::newRow("long, no extension") << a304 << QString(246, 'a');
        // é is two UTF-8 bytes: 121 × 2 + 4 = 246, so the cut falls between whole characters.
        QTest::newRow("long, cut at a whole character")
            << QString(200, e_acute[0]) + ".pdf" << QString(121, e_acute[0]) + ".pdf";
        // Each face is four UTF-8 bytes: 1 + 60 × 4 + 4 = 245. A 61st face would reach 249, over
        // the cut, so exactly 60 stay and no pair is split.
        QTest::newRow("long, surrogate pair not split")
            << "a" + face.repeated(100) + ".pdf" << "a" + face.repeated(60) + ".pdf";
        // A 304-letter tail after the dot is not kept as an extension. The whole name is cut to
        // "x." plus 244 letters, which is 246 bytes.
        QTest::newRow("long tail after a dot is no extension")
            << "x." + a304 << "x." + QString(244, 'a');
    }
    void safeDownloadName()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, safe);
        const QString name = safe_download_name(proposed);
        QCOMPARE(name, safe);
        // Whatever the row, the cleaned name must fit within MAX_DOWNLOAD_NAME_BYTES as UTF-8, not
        // as UTF-16 units.
        QVERIFY(name.toUtf8().size() <= MAX_DOWNLOAD_NAME_BYTES);
        // Safe names stay as they are.
        QCOMPARE(safe_download_name(name), name);
    }

    void numberedDownloadName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("numbered");
        // The number goes before the last extension only, and after a name that has no dot or that
        // starts with its only dot.
        QTest::newRow("before the extension") << "photo.png" << 1 << "photo (1).png";
        QTest::newRow("last extension only") << "a.tar.gz" << 2 << "a.tar (2).gz";
        QTest::newRow("no extension") << "README" << 3 << "README (3)";
        QTest::newRow("dot first is no extension") << "_bashrc" << 1 << "_bashrc (1)";
        // 242 + 4 bytes is already at the cut; " (12)" adds 5, so the stem shrinks to 237, giving
        // 237 + 5 + 4 = 246.
        QTest::newRow("full length, stem gives way")
            << QString(242, 'a') + ".txt" << 12 << QString(237, 'a') + " (12).txt";
    }
    void numberedDownloadName()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, numbered);
        QCOMPARE(numbered_download_name(name, number), numbered);
        QVERIFY(numbered.toUtf8().size() <= MAX_DOWNLOAD_NAME_BYTES);
    }

    void freeDownloadName()
    {
        const QSet<QString> taken = {"a.txt", "a (1).txt", "a (2).txt", "b.txt"};
        const auto is_taken = [&](const QString &name) { return taken.contains(name); };
        // a.txt, "a (1).txt" and "a (2).txt" are taken, so counting goes on to 3.
        QCOMPARE(free_download_name("a.txt", is_taken), QStringLiteral("a (3).txt"));
        // A free name comes back unchanged, with no number added.
        QCOMPARE(free_download_name("c.txt", is_taken), QStringLiteral("c.txt"));
    }

    // A server's hostile names, through the real engine: each download is
    // one file directly in the download folder, under the safe name, which
    // its window shows, and nothing appears anywhere else. The folder sits
    // three levels down in the temporary folder, so a climb out of it still
    // lands where the test can see it.
    void hostileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("saved_as");
        QTest::newRow("traversal") << QByteArray("attachment; filename=\"../../evil.sh\"")
                                   << "evil.sh";
        QTest::newRow("into autostart")
            << QByteArray("attachment; filename=\"../.config/autostart/evil.desktop\"")
            << "_config_autostart_evil.desktop";
        QTest::newRow("encoded traversal")
            << QByteArray("attachment; filename*=UTF-8''..%2F..%2Fencoded.sh") << "encoded.sh";
        QTest::newRow("folders") << QByteArray("attachment; filename=\"dir/sub/slash.txt\"")
                                 << "dir_sub_slash.txt";
        QTest::newRow("long")
            << QByteArray("attachment; filename=\"") + QByteArray(300, 'l') + ".txt\""
            << QString(242, 'l') + ".txt";
        QTest::newRow("hidden") << QByteArray("attachment; filename=\".profile\"") << "_profile";
        QTest::newRow("control characters")
            << QByteArray("attachment; filename*=UTF-8''tab%09line%0Abell%07.txt")
            << "tab_line_bell_.txt";
        QTest::newRow("right-to-left override")
            << QByteArray("attachment; filename*=UTF-8''report%E2%80%AEfdp.exe")
            << "report_fdp.exe";
        // "../" cleans to nothing, so the download is saved as "download".
        QTest::newRow("nothing left") << QByteArray("attachment; filename=\"../\"") << "download";
        // existing.txt is created in the folder before the download, so the saved copy gets " (1)"
        // and the original must keep its content.
        QTest::newRow("existing") << QByteArray("attachment; filename=\"existing.txt\"")
                                  << "existing (1).txt";
    }
    void hostileNamesStayInTheFolder()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, saved_as);
        // A separate sandbox per row keeps the before-and-after file sets free of other tests'
        // downloads.
        const QTemporaryDir sandbox;
        const QString folder = sandbox.path() + QStringLiteral("/home/user/Downloads");
        QVERIFY(QDir().mkpath(folder));
        {
            QFile existing(folder + QStringLiteral("/existing.txt"));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("mine");
        }
        // Taken after existing.txt is written, so that file does not count as added.
        const QSet<QString> before = files_under(sandbox.path());
        // A local manager and a default-constructed profile, which Qt makes off the record, keep
        // this download apart from the shared _profile and _downloads.
        DownloadManager downloads(folder);
        // The engine's own folder would be a sibling: nothing may go there.
        QWebEngineProfile profile;
        // This sits inside the sandbox, so anything the engine wrote to its own folder would
        // appear in `added` and fail the check.
        profile.setDownloadPath(sandbox.path() + QStringLiteral("/home/user/engine"));
        downloads.handle_downloads_of(&profile);

        // The data tag makes each body unique, so reading the file proves it is this row's
        // download.
        const QByteArray body = "body of " + QByteArray(QTest::currentDataTag());
        // Spaces in the data tag become '-' so the route is a plain URL path.
        const QByteArray path = "/hostile/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        _server.route(path, with_disposition(body, disposition));
        QWebEnginePage page(&profile);
        page.load(_server.url(QString::fromLatin1(path)));
        // The dialog appears only when the manager has accepted the request; up to ten seconds are
        // allowed for the engine.
        QTRY_COMPARE_WITH_TIMEOUT(downloads.download_dialogs().size(), 1, 10000);
        DownloadDialog *dialog = downloads.download_dialogs().first();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), QStringLiteral("Download Complete"), 10000);
        QCOMPARE(dialog->download->state(), QWebEngineDownloadRequest::DownloadCompleted);

        QCOMPARE(dialog->download->downloadDirectory(), folder);
        QCOMPARE(dialog->download->downloadFileName(), saved_as);
        QCOMPARE(dialog->_name_label->toolTip(), saved_as);
        QCOMPARE(read_file(folder + QLatin1Char('/') + saved_as), body);
        // Set difference: exactly one new file may exist anywhere under the sandbox, at the folder
        // path with the expected name.
        QSet<QString> added = files_under(sandbox.path()) - before;
        QCOMPARE(added, QSet<QString>{QStringLiteral("home/user/Downloads/") + saved_as});
        QCOMPARE(read_file(folder + QStringLiteral("/existing.txt")), QByteArray("mine"));
    }

    // Two downloads of one name at once: neither file exists yet when the
    // second asks, so the manager remembers the first's.
    void sameNameAtOnceGetsTwoFiles()
    {
        LoopbackServer::Response slow = attachment(bytes_of(30, 's'), "twin.bin");
        // The server is set to stop after 10 of the 30 bytes for 1.5 seconds, so the first twin is
        // still unfinished when the second is requested.
        slow.pause_after = 10;
        slow.pause_ms = 1500;
        _server.route("/twin/one", slow);
        _server.route("/twin/two", slow);
        // Dialogs from earlier tests may remain, so counts and indexes start at `before`.
        const int before = _downloads->download_dialogs().size();
        QWebEnginePage first(_profile), second(_profile);
        first.load(_server.url(QStringLiteral("/twin/one")));
        // The second load starts only once the first dialog exists, so both names are chosen while
        // the first file is incomplete.
        QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().size(), before + 1, 10000);
        second.load(_server.url(QStringLiteral("/twin/two")));
        QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().size(), before + 2, 10000);
        for (int i = before; i < before + 2; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().at(i)->windowTitle(),
                                      QStringLiteral("Download Complete"), 10000);
        }
        // Both twins carry the same bytes; which one got the plain name is not checked, only that
        // there are two files.
        QCOMPARE(read_file(default_folder() + QStringLiteral("/twin.bin")), bytes_of(30, 's'));
        QCOMPARE(read_file(default_folder() + QStringLiteral("/twin (1).bin")), bytes_of(30, 's'));
    }

    // A private tab of the window saves its downloads as an ordinary one
    // does, into the same folder; and its "Save Image As" lands at the
    // chosen path.
    void privateTabDownloadIsSaved()
    {
        // Only the profile argument and the server search URL are tied to this test's fixtures.
        Browser window(_data.context(), QStringLiteral("__custom__"), QStringLiteral("default"),
                       false, false, _server.url(QStringLiteral("/s?q={}")).toString(), _profile,
                       false);
        // _add_private_tab makes the new tab current, which the next line depends on.
        window._add_private_tab();
        BrowserTab *tab = window.current_view();
        QVERIFY(tab->_is_private);
        // The private tab runs on an off-the-record profile, unlike _profile, yet its download
        // must reach the same manager.
        QVERIFY(tab->page()->profile()->isOffTheRecord());

        _server.route("/private.bin", attachment(bytes_of(26, 'q'), "private.bin"));
        const int before = _downloads->download_dialogs().size();
        tab->setUrl(_server.url(QStringLiteral("/private.bin")));
        // Polls the default folder until the file is complete; the dialog count is checked
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(read_file(default_folder() + QStringLiteral("/private.bin")),
                                  bytes_of(26, 'q'), 10000);
        QCOMPARE(_downloads->download_dialogs().size(), before + 1);

        LoopbackServer::Response image;
        image.content_type = "image/png";
        image.body = bytes_of(18, 'v');
        _server.route("/pictures/private-pick.png", image);
        FakeSaveDialog ask;
        ask.answer = chosen_folder() + QStringLiteral("/private pick.png");
        // The tab widget is passed as the dialog parent and the private tab's page does the fetch.
        save_image_as(_downloads.get(), tab->page(), tab,
                      _server.url(QStringLiteral("/pictures/private-pick.png")), ask.fn());
        QTRY_COMPARE_WITH_TIMEOUT(read_file(ask.answer), image.body, 10000);
        // The image must not also land in the default folder, and the chosen path must be used up.
        QVERIFY(!QFile::exists(default_folder() + QStringLiteral("/private-pick.png")));
        QVERIFY(!_downloads->pending_save_path());
    }

    // A download the server sends in two parts: the window while it waits
    // in between, and at the end.
    void progressWindow_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("first_part");
        QTest::addColumn<bool>("send_length");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("size_line");
        // 50 of 200 bytes received while the server waits gives a bar value of 25.
        QTest::newRow("50 of 200") << 200 << 50 << true << 25 << "50 B / 200 B";
        // One third is 33.3 %, shown as 33.
        QTest::newRow("1 of 3") << 3 << 1 << true << 33 << "1 B / 3 B";
        QTest::newRow("1.5 of 3 KB") << 3072 << 1536 << true << 50 << "1.5 KB / 3.0 KB";
        // Without a length, the size line shows only the count received, and the bar goes busy.
        QTest::newRow("no length") << 200 << 50 << false << -1 << "50 B";
    }
    void progressWindow()
    {
        QFETCH(int, size);
        QFETCH(int, first_part);
        QFETCH(bool, send_length);
        QFETCH(int, value);
        QFETCH(QString, size_line);
        const QByteArray name = "part-" + QByteArray(QTest::currentDataTag()).replace(' ', '-')
                                + ".bin";
        LoopbackServer::Response response = attachment(bytes_of(size), name);
        response.send_length = send_length;
        response.pause_after = first_part;
        response.pause_ms = 2500;
        _server.route("/" + name, response);

        QWebEnginePage page(_profile);
        // The spy is connected before the lambda below. Qt calls slots in connection order, and
        // the manager connected in init, so its handler has already made the dialog when the
        // lambda runs.
        QSignalSpy requested(_profile, &QWebEngineProfile::downloadRequested);
        DownloadDialog *dialog = nullptr;
        // Runs right after the handler: the window as it first appears.
        auto first_look = connect(_profile, &QWebEngineProfile::downloadRequested, this, [&] {
            QVERIFY(!_downloads->download_dialogs().isEmpty());
            dialog = _downloads->download_dialogs().last();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Downloading"));
            QCOMPARE(dialog->size(), QSize(350, 120));
            QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->isModal());
            QVERIFY(!dialog->parent());
            QCOMPARE(dialog->_name_label->text(), QString::fromLatin1(name));
            QCOMPARE(dialog->_label->text(), QStringLiteral("Downloading..."));
            QCOMPARE(dialog->_progress->minimum(), 0);
            QCOMPARE(dialog->_progress->maximum(), 100);
            QCOMPARE(dialog->_progress->value(), 0);
            QCOMPARE(dialog->_size_label->text(), QStringLiteral("0 B / 0 B"));
            QCOMPARE(dialog->_size_label->styleSheet(),
                     QStringLiteral("color: gray; font-size: 11px;"));
        });
        page.load(_server.url("/" + QString::fromLatin1(name)));
        // Waits for the request itself; the lambda has run by the time wait returns true.
        QVERIFY(requested.wait(10000));
        // Disconnecting stops the lambda, which captures locals by reference, from running for
        // later downloads on the shared profile.
        disconnect(first_look);
        QVERIFY(dialog);
        QCOMPARE(dialog->download->state(), QWebEngineDownloadRequest::DownloadInProgress);

        // While the server pauses.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->_size_label->text(), size_line, 2000);
        // With a length the bar keeps its 0..100 range and shows the percentage; a maximum of 0
        // makes QProgressBar show a busy indicator.
        if (send_length) {
            QCOMPARE(dialog->_progress->maximum(), 100);
            QCOMPARE(dialog->_progress->value(), value);
        } else {
            QCOMPARE(dialog->_progress->maximum(), 0); // busy
        }

        QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), QStringLiteral("Download Complete"),
                                  10000);
        QCOMPARE(dialog->download->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QCOMPARE(dialog->_label->text(), QStringLiteral("Finished downloading"));
        QCOMPARE(dialog->_size_label->text(),
                 QStringLiteral("Find the downloaded file in your Downloads folder."));
        // The finished value is 100 whether or not the bar went busy.
        QCOMPARE(dialog->_progress->value(), 100);
        // A bar that went busy stays busy.
        QCOMPARE(dialog->_progress->maximum(), send_length ? 100 : 0);
        QCOMPARE(read_file(default_folder() + "/" + QString::fromLatin1(name)), bytes_of(size));
    }

    // The window keeps its download after the user closes it.
    void closedWindowStaysListed()
    {
        const int before = _downloads->download_dialogs().size();
        _server.route("/closed.bin", attachment(bytes_of(10), "closed.bin"));
        QWebEnginePage page(_profile);
        page.load(_server.url(QStringLiteral("/closed.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().size(), before + 1, 10000);
        DownloadDialog *dialog = _downloads->download_dialogs().last();
        // Closing only hides the dialog; the download keeps running and the dialog pointer is
        // still used below.
        dialog->close();
        QVERIFY(!dialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), QStringLiteral("Download Complete"),
                                  10000);
        // The closed dialog is still the manager's last entry after the download completes.
        QCOMPARE(_downloads->download_dialogs().last(), dialog);
    }

    void twoDownloadsTwoWindows()
    {
        const int before = _downloads->download_dialogs().size();
        // Each name is taken by value from the braced list; first.bin is 100 bytes and second.bin
        // 300, so their progress differs.
        for (const QByteArray name : {"first.bin", "second.bin"}) {
            LoopbackServer::Response response =
                attachment(bytes_of(name == "first.bin" ? 100 : 300), name);
            response.pause_after = 10;
            response.pause_ms = 1500;
            _server.route("/" + name, response);
        }
        QWebEnginePage first(_profile), second(_profile);
        first.load(_server.url(QStringLiteral("/first.bin")));
        second.load(_server.url(QStringLiteral("/second.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().size(), before + 2, 10000);

        // Both at once, each showing its own download.
        QHash<QString, DownloadDialog *> by_name;
        // The two requests may be accepted in either order, so dialogs are matched by their file
        // name, not their position.
        for (int i = before; i < before + 2; ++i) {
            DownloadDialog *dialog = _downloads->download_dialogs().at(i);
            by_name.insert(dialog->download->downloadFileName(), dialog);
        }
        // Two different names prove that each download got its own dialog.
        QCOMPARE(by_name.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(by_name["first.bin"]->_size_label->text(),
                                  QStringLiteral("10 B / 100 B"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(by_name["second.bin"]->_size_label->text(),
                                  QStringLiteral("10 B / 300 B"), 5000);
        // 10 of 100 bytes gives 10 %; 10 of 300 is 3.3 %, shown as 3.
        QCOMPARE(by_name["first.bin"]->_progress->value(), 10);
        QCOMPARE(by_name["second.bin"]->_progress->value(), 3);
        for (DownloadDialog *dialog : by_name) {
            QTRY_COMPARE_WITH_TIMEOUT(dialog->windowTitle(), QStringLiteral("Download Complete"),
                                      10000);
            QVERIFY(dialog->isVisible());
        }
        QCOMPARE(read_file(default_folder() + "/first.bin").size(), 100);
        QCOMPARE(read_file(default_folder() + "/second.bin").size(), 300);
    }

    void saveImageAsLandsAtChosenPath()
    {
        const QByteArray image = bytes_of(64, 'i');
        LoopbackServer::Response response;
        response.content_type = "image/png";
        response.body = image;
        _server.route("/pictures/cat.png", response);

        QWebEngineView view;
        QWebEnginePage *page = new QWebEnginePage(_profile, &view);
        view.setPage(page);
        FakeSaveDialog ask;
        ask.answer = chosen_folder() + QStringLiteral("/my cat.png");
        const int before = _downloads->download_dialogs().size();
        save_image_as(_downloads.get(), page, &view, _server.url(QStringLiteral("/pictures/cat.png?size=big")),
                      ask.fn());

        // The dialog is asked exactly once, before any network request, with the view as parent.
        QCOMPARE(ask.calls, 1);
        QCOMPARE(ask.parent, &view);
        QCOMPARE(ask.caption, QStringLiteral("Save Image As"));
        // The proposed name is the last path segment, with the "?size=big" query left out.
        QCOMPARE(ask.file_name, QStringLiteral("cat.png"));
        QCOMPARE(ask.filter,
                 QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp);;All Files (*)"));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(ask.answer), image, 10000);
        QVERIFY(!QFile::exists(default_folder() + QStringLiteral("/cat.png")));
        // Once the image is saved, the chosen path is no longer pending.
        QVERIFY(!_downloads->pending_save_path());
        // Saving an image adds one progress dialog, like any other download.
        QCOMPARE(_downloads->download_dialogs().size(), before + 1);
        QTRY_COMPARE_WITH_TIMEOUT(_downloads->download_dialogs().last()->windowTitle(),
                                  QStringLiteral("Download Complete"), 10000);

        // The next download goes to the default folder again.
        _server.route("/after.bin", attachment(bytes_of(20), "after.bin"));
        // The same page fetches an ordinary file next, to show the chosen path was used only once.
        page->load(_server.url(QStringLiteral("/after.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(default_folder() + QStringLiteral("/after.bin")),
                                  bytes_of(20), 10000);
        // The chosen path applies only to the image, so after.bin goes to the default folder
        // alone.
        QVERIFY(!QFile::exists(chosen_folder() + QStringLiteral("/after.bin")));
    }

    // The tab's own entry point, answered in the real save dialog.
    void tabSavesImageThroughSaveDialog()
    {
        const QByteArray image = bytes_of(24, 't');
        LoopbackServer::Response response;
        response.content_type = "image/gif";
        response.body = image;
        _server.route("/pictures/tab.gif", response);
        BrowserTab tab(TabSettings{QStringLiteral("default"), {}, false}, _profile,
                       &_data.context());
        const QString target = chosen_folder() + QStringLiteral("/from tab.gif");
        QString title, proposed;
        QStringList filters;
        QWidget *owner = nullptr;
        // _save_image_as runs the real modal dialog in its own event loop; the timer fires inside
        // that loop after 500 ms and answers it.
        QTimer::singleShot(500, this, [&] {
            // If no file dialog is modal by then, every value stays empty and the checks below
            // fail.
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            owner = dialog->parentWidget();
            filters = dialog->nameFilters();
            auto *name_edit = dialog->findChild<QLineEdit *>();
            if (!name_edit)
                return;
            proposed = name_edit->text();
            // A full path typed into the name field selects both folder and name.
            name_edit->setText(target);
            // Accepting by a queued-style invoke ends the modal loop, so _save_image_as can
            // return.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // The "#frame" fragment must not reach the proposed name "tab.gif".
        tab._save_image_as(_server.url(QStringLiteral("/pictures/tab.gif#frame")));
        QCOMPARE(title, QStringLiteral("Save Image As"));
        QCOMPARE(owner, &tab);
        QCOMPARE(proposed, QStringLiteral("tab.gif"));
        // The single filter string is split at ";;" into two name filters.
        QCOMPARE(filters, QStringList({QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"),
                                       QStringLiteral("All Files (*)")}));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(target), image, 10000);
    }

    // A download that starts while the image is still on its way does not
    // take the image's chosen place; the image still gets it.
    void unrelatedDownloadKeepsPendingPath()
    {
        const QByteArray image = bytes_of(32, 'j');
        LoopbackServer::Response slow_image;
        slow_image.content_type = "image/jpeg";
        slow_image.body = image;
        // The two-second delay keeps the image request open while another download starts and
        // finishes.
        slow_image.delay_ms = 2000;
        _server.route("/slow/dog.jpg", slow_image);
        _server.route("/report.bin", attachment(bytes_of(40), "report.bin"));

        QWebEnginePage page(_profile), other(_profile);
        FakeSaveDialog ask;
        ask.answer = chosen_folder() + QStringLiteral("/dog-picked.jpg");
        save_image_as(_downloads.get(), &page, nullptr, _server.url(QStringLiteral("/slow/dog.jpg")), ask.fn());
        // Right after the answer, the chosen path waits for the image's download to begin.
        QVERIFY(_downloads->pending_save_path());

        // A different page on the same profile starts an ordinary download.
        other.load(_server.url(QStringLiteral("/report.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(default_folder() + QStringLiteral("/report.bin")),
                                  bytes_of(40), 10000);
        QVERIFY(!QFile::exists(ask.answer));
        // The unrelated download neither uses nor clears the pending path.
        QCOMPARE(_downloads->pending_save_path(), std::optional<QString>(ask.answer));

        QTRY_COMPARE_WITH_TIMEOUT(read_file(ask.answer), image, 10000);
        QVERIFY(!_downloads->pending_save_path());
    }

    // A tab keeps its page for life: a download that the same page starts
    // while the image is still on its way must not take the image's place,
    // whether the image comes straight or by a redirect.
    void sameTabDownloadKeepsPendingPath_data()
    {
        QTest::addColumn<QByteArray>("asked_path");
        QTest::newRow("direct") << QByteArray("/slow/cow.jpg");
        QTest::newRow("redirected") << QByteArray("/short/cow.jpg");
    }
    void sameTabDownloadKeepsPendingPath()
    {
        QFETCH(QByteArray, asked_path);
        const QByteArray image = bytes_of(36, 'c');
        LoopbackServer::Response slow_image;
        slow_image.content_type = "image/jpeg";
        slow_image.body = image;
        slow_image.delay_ms = 2000;
        _server.route("/slow/cow.jpg", slow_image);
        LoopbackServer::Response moved;
        // The "redirected" row asks for this 302 address, which points at the slow image.
        moved.status = 302;
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/slow/cow.jpg")));
        _server.route("/short/cow.jpg", moved);
        // The data tag keeps the other file's name distinct per row.
        const QByteArray other_name = "same-tab-" + QByteArray(QTest::currentDataTag()) + ".bin";
        _server.route("/" + other_name, attachment(bytes_of(44), other_name));

        QWebEnginePage page(_profile);
        FakeSaveDialog ask;
        // A per-row name keeps the first row's saved file from satisfying the second row's check.
        ask.answer = chosen_folder() + QStringLiteral("/cow-picked-%1.jpg")
                                           .arg(QString::fromLatin1(QTest::currentDataTag()));
        save_image_as(_downloads.get(), &page, nullptr,
                      _server.url(QString::fromLatin1(asked_path)), ask.fn());
        // Same page as the image fetch, started while the image is still delayed.
        page.load(_server.url(QLatin1Char('/') + QString::fromLatin1(other_name)));

        const QString other_default = default_folder() + QLatin1Char('/') + QString::fromLatin1(other_name);
        QTRY_COMPARE_WITH_TIMEOUT(read_file(other_default), bytes_of(44), 10000);
        QVERIFY(!QFile::exists(ask.answer));
        // The page's own download went to the default folder and left the image's path pending.
        QCOMPARE(_downloads->pending_save_path(), std::optional<QString>(ask.answer));

        QTRY_COMPARE_WITH_TIMEOUT(read_file(ask.answer), image, 10000);
        QVERIFY(!QFile::exists(default_folder() + QStringLiteral("/cow.jpg")));
        QVERIFY(!_downloads->pending_save_path());
    }

    // The download reports the address it was redirected to; the image
    // still lands where the user chose.
    void redirectedImageLandsAtChosenPath()
    {
        const QByteArray image = bytes_of(48, 'r');
        LoopbackServer::Response response;
        response.content_type = "image/png";
        response.body = image;
        _server.route("/cdn/real.png", response);
        LoopbackServer::Response moved;
        moved.status = 302;
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/cdn/real.png")));
        // The image is asked for at this address but arrives from /cdn/real.png.
        _server.route("/short/img.png", moved);
        QWebEnginePage page(_profile);
        FakeSaveDialog ask;
        ask.answer = chosen_folder() + QStringLiteral("/redirected.png");
        save_image_as(_downloads.get(), &page, nullptr, _server.url(QStringLiteral("/short/img.png")), ask.fn());
        // The final address's name must not lead to a save under real.png in the default folder.
        QTRY_COMPARE_WITH_TIMEOUT(read_file(ask.answer), image, 10000);
        QVERIFY(!QFile::exists(default_folder() + QStringLiteral("/real.png")));
        QVERIFY(!_downloads->pending_save_path());
    }

    void cancelledSaveDialogChangesNothing()
    {
        // This route is registered only so requestCount can prove it is never fetched.
        _server.route("/pictures/bird.png", QByteArray("png"));
        QWebEnginePage page(_profile);
        QSignalSpy requested(_profile, &QWebEngineProfile::downloadRequested);
        FakeSaveDialog ask; // answers "", as a cancelled dialog does
        save_image_as(_downloads.get(), &page, nullptr, _server.url(QStringLiteral("/pictures/bird.png")),
                      ask.fn());
        QCOMPARE(ask.calls, 1);
        QVERIFY(!_downloads->pending_save_path());
        // No download may start in the following 1.5 seconds after the empty answer.
        QVERIFY(!requested.wait(1500));
        // Nothing was fetched at all, so cancelling costs no network request.
        QCOMPARE(_server.requestCount("/pictures/bird.png"), 0);
    }

    // A profile whose downloads the manager does not handle: its chosen path
    // must not wait around for the next ordinary download.
    void unhandledProfileLeavesNoPendingPath()
    {
        LoopbackServer::Response response;
        response.content_type = "image/png";
        response.body = bytes_of(16, 'p');
        _server.route("/pictures/private.png", response);
        // A default-constructed profile that is never handed to handle_downloads_of.
        QWebEngineProfile off_the_record;
        QWebEnginePage private_page(&off_the_record);
        FakeSaveDialog ask;
        ask.answer = chosen_folder() + QStringLiteral("/private-pick.png");
        save_image_as(_downloads.get(), &private_page, nullptr,
                      _server.url(QStringLiteral("/pictures/private.png")), ask.fn());
        QCOMPARE(ask.calls, 1);
        // The path is not kept pending when the page's profile is not handled.
        QVERIFY(!_downloads->pending_save_path());

        _server.route("/ordinary.bin", attachment(bytes_of(12), "ordinary.bin"));
        QWebEnginePage page(_profile);
        page.load(_server.url(QStringLiteral("/ordinary.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(default_folder() + QStringLiteral("/ordinary.bin")),
                                  bytes_of(12), 10000);
        // The ordinary download on the handled profile must not take the unused chosen path.
        QVERIFY(!QFile::exists(ask.answer));
    }

private:
    // Both folders lie under the temporary data folder; the chosen one has a space in its name, so
    // paths with spaces are exercised.
    QString default_folder() const { return _data.path() + QStringLiteral("/Downloads"); }
    QString chosen_folder() const { return _data.path() + QStringLiteral("/chosen place"); }

    // Temporary storage and context shared by every test; init hands the manager to its context.
    TempDataDir _data;
    // One server for the whole run; routes added by one test stay for later ones, so each test
    // uses its own paths.
    LoopbackServer _server;
    // Replaced in each init, so each test begins with a new manager and no pending save path.
    std::unique_ptr<DownloadManager> _downloads;
    // Owned by the test object, created in initTestCase and deleted in cleanupTestCase.
    QWebEngineProfile *_profile = nullptr;
};

QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
