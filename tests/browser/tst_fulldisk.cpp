// Saves that meet a full disk, on a real small file system filled to the
// last byte: every one of the user's files keeps its old bytes, nothing is
// set aside as damaged, no temporary file is left, and the user is told of
// the failure, never of a success. Files below and above the 16 KB that a
// buffered writer holds back before it first touches the disk.
#include "blocker/easylist.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/opensettings.h"
#include "browser/printcommand.h"
#include "browser/tabcommands.h"
#include "core/datalocations.h"
#include "core/fileproblems.h"
#include "core/recordlist.h"
#include "settings/settingsdialog.h"
#include "settings/settingsfile.h"

#include "fulldisk.h"
#include "loopbackserver.h"
#include "modalanswers.h"
#include "recordfiletext.h"
#include "tempdatadir.h"
#include "webtest.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineProfile>

#include <memory>

using namespace quorvel;
using namespace recordtest;

namespace {

// Size of the small file system that FullDisk builds over the data folder; the files written here
// are a few KB to about 64 KB, so they fit before fill() runs.
constexpr qint64 DISK_BYTES = 2 * 1024 * 1024;

// Files on either side of the write buffer.
void add_size_rows(const char *prefix)
{
    // The 2 KB row stays under the 16 KB a buffered writer holds back, so nothing reaches the disk
    // before the file is flushed; the 64 KB row passes that limit, so the failure comes while
    // writing.
    QTest::newRow(qPrintable(QStringLiteral("%1, 2 KB").arg(prefix))) << 2 * 1024;
    QTest::newRow(qPrintable(QStringLiteral("%1, 64 KB").arg(prefix))) << 64 * 1024;
}

// A record file of about `bytes` whose records are all distinct.
QByteArray records_of_size(int bytes)
{
    QList<QPair<QString, QString>> visits;
    // The list grows one visit at a time and is serialised again on each pass, so the result
    // reaches at least `bytes` and exceeds it by at most one entry; the index keeps every address
    // and title distinct.
    for (int i = 0; history_json(visits).size() < bytes; ++i)
        visits.append({QStringLiteral("https://old.example/%1").arg(i), QStringLiteral("Old %1").arg(i)});
    return history_json(visits);
}

QByteArray settings_of_size(int bytes)
{
    const QByteArray head = R"({"search_engine": "DuckDuckGo", "experience": "default", "note": ")";
    // The padding is the head plus two closing bytes subtracted from `bytes`, so the file is
    // exactly `bytes` long whenever `bytes` covers head and closing; otherwise std::max gives zero
    // padding instead of a negative size.
    return head + QByteArray(std::max<int>(0, bytes - head.size() - 2), 'x') + "\"}";
}

// The data folder holds exactly these names (the filler aside): nothing set
// aside, no temporary file left behind.
QStringList names_in_folder(const QString &folder)
{
    // Hidden and System are included so temporary or set-aside files whose names start with a dot
    // are listed too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// Returns the first push button below `parent` whose text matches exactly, or nullptr if none
// does.
QPushButton *button_with_text(QWidget *parent, const QString &text)
{
    for (auto *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDataDir> _data;
    // Declared after _data, and cleanup() resets it first, because the disk is built over the
    // folder that _data owns.
    std::unique_ptr<FullDisk> _disk;

private slots:
    // Runs before every row, so each row starts with fresh files and an empty disk.
    void init()
    {
        _data = std::make_unique<TempDataDir>();
        QVERIFY(_data->isValid());
        // The folder has to exist before FullDisk is built over it.
        QVERIFY(QDir().mkpath(_data->locations().DATA_DIR));
        _disk = std::make_unique<FullDisk>(_data->locations().DATA_DIR, DISK_BYTES);
        // Where FullDisk cannot be set up, every test is skipped with its reason instead of
        // failing.
        if (!_disk->isValid())
            QSKIP(qPrintable(_disk->why()));
    }
    void cleanup()
    {
        _disk.reset();
        _data.reset();
    }

    void recordSaveKeepsOldFile_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("size");
        QTest::newRow("history, 2 KB") << true << 2 * 1024;
        QTest::newRow("history, 64 KB") << true << 64 * 1024;
        QTest::newRow("bookmarks, 2 KB") << false << 2 * 1024;
        QTest::newRow("bookmarks, 64 KB") << false << 64 * 1024;
    }
    void recordSaveKeepsOldFile()
    {
        QFETCH(bool, history);
        QFETCH(int, size);
        const QString path = history ? _data->locations().HISTORY_PATH : _data->locations().BOOKMARKS_PATH;
        const QByteArray old = records_of_size(size);
        write_file(path, old);
        // The count is taken before the disk fills and is the baseline for the reload after
        // release().
        const std::size_t old_count = _data->context().record_files().load(path).size();
        // Filling only after the old file is written means the new save is the only write that can
        // fail.
        QVERIFY(_disk->fill());

        // The spy starts after fill(), so it counts only the problems reported by this save.
        QSignalSpy told(&_data->context().file_problems(), &FileProblems::problem);
        const QString url = QStringLiteral("https://new.example/");
        QVERIFY(!(history ? add_history_entry(_data->context().history(), url, QStringLiteral("New"))
                          : _add_bookmark(_data->context().bookmarks(), url, QStringLiteral("New"))));
        QCOMPARE(read_file(path), old);
        QCOMPARE(names_in_folder(_data->locations().DATA_DIR), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first().first().toString().startsWith(QStringLiteral("Could not save")));

        // With room again the old records are all there, none set aside,
        // and the next save works.
        _disk->release();
        // Reloading the same number of records shows the old file was neither cut short nor set
        // aside as damaged.
        QCOMPARE(_data->context().record_files().load(path).size(), old_count);
        QVERIFY(history ? add_history_entry(_data->context().history(), url, QStringLiteral("New"))
                        : _add_bookmark(_data->context().bookmarks(), url, QStringLiteral("New")));
        QCOMPARE(_data->context().record_files().load(path).size(), old_count + 1);
        QCOMPARE(names_in_folder(_data->locations().DATA_DIR), QStringList{QFileInfo(path).fileName()});
    }

    void settingsSaveKeepsOldFile_data()
    {
        QTest::addColumn<int>("size");
        add_size_rows("settings");
    }
    void settingsSaveKeepsOldFile()
    {
        QFETCH(int, size);
        const QByteArray old = settings_of_size(size);
        write_file(_data->locations().SETTINGS_PATH, old);
        QVERIFY(_disk->fill());
        // The copy is changed so the save has different bytes to write over the old file.
        Settings changed = *load_settings(_data->locations().SETTINGS_PATH).record;
        changed["experience"] = "quorvel";
        QVERIFY(!save_settings(_data->locations().SETTINGS_PATH, changed));
        QCOMPARE(read_file(_data->locations().SETTINGS_PATH), old);
        // Only settings.json may remain: no temporary or set-aside copy.
        QCOMPARE(names_in_folder(_data->locations().DATA_DIR), QStringList{QStringLiteral("settings.json")});
    }

    // A list fetched in full that cannot be written leaves the old cache as
    // it was, its date included, so the next start tries again.
    void filterListFetchKeepsOldCache_data()
    {
        QTest::addColumn<int>("size");
        add_size_rows("filter list");
    }
    void filterListFetchKeepsOldCache()
    {
        QFETCH(int, size);
        // The '!' run sets the file size for the row, so the cache falls on either side of the
        // write buffer.
        const QByteArray old = "[Adblock Plus 2.0]\n" + QByteArray(size, '!') + "\n/old-rule/\n";
        write_file(_data->locations().EASYLIST_PATH, old);
        QFile cache(_data->locations().EASYLIST_PATH);
        QVERIFY(cache.open(QIODevice::ReadWrite));
        // Dating the cache eight days back makes a later date visible if a failed write touches
        // the file.
        QVERIFY(cache.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
        cache.close();
        // Whole seconds are compared so that finer timestamp precision cannot cause a false
        // mismatch.
        const qint64 old_time = QFileInfo(cache).lastModified().toSecsSinceEpoch();

        LoopbackServer server;
        QVERIFY(server.listen());
        LoopbackServer::Response list;
        list.content_type = "text/plain";
        // The new list has the same length but different bytes, so any partial write over the
        // cache would change its content.
        list.body = "[Adblock Plus 2.0]\n" + QByteArray(size, '#') + "\n/new-rule/\n";
        server.route("/easylist.txt", list);
        QVERIFY(_disk->fill());
        _download_easylist(_data->locations().EASYLIST_PATH, server.url(QStringLiteral("/easylist.txt")), 10000);
        // A single request shows the list was actually fetched, so the failure comes from writing
        // it to disk.
        QCOMPARE(server.requestCount("/easylist.txt"), 1);
        QCOMPARE(read_file(_data->locations().EASYLIST_PATH), old);
        QCOMPARE(QFileInfo(_data->locations().EASYLIST_PATH).lastModified().toSecsSinceEpoch(), old_time);
        QCOMPARE(names_in_folder(_data->locations().DATA_DIR), QStringList{QStringLiteral("easylist.txt")});
    }

    // What the user sees in the window: the failure, never "Bookmarked: …",
    // "PDF saved successfully." nor "Restart Required".
    void windowTellsOfTheFailure()
    {
        LoopbackServer server;
        QVERIFY(server.listen());
        server.route("/a", "<html><head><title>Page A</title></head><body>A</body></html>");
        const QByteArray old_bookmarks = records_of_size(2 * 1024);
        const QByteArray old_settings = settings_of_size(200);
        write_file(_data->locations().BOOKMARKS_PATH, old_bookmarks);
        write_file(_data->locations().SETTINGS_PATH, old_settings);

        QWebEngineProfile profile;
        Browser window(_data->context(), QStringLiteral("__custom__"), QStringLiteral("quorvel"),
                       false, false, server.url(QStringLiteral("/search?q={}")).toString(), &profile,
                       false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        BrowserTab *tab = window.current_view();
        QVERIFY(webtest::load(tab->page(), server.url(QStringLiteral("/a"))));
        // Waiting for the title means the page is loaded before the disk fills and the bookmark is
        // taken.
        QTRY_COMPARE(tab->title(), QStringLiteral("Page A"));
        QVERIFY(_disk->fill());

        // Every status bar message is recorded, so a success message shown briefly and then
        // replaced is still caught.
        QSignalSpy messages(window.statusBar(), &QStatusBar::messageChanged);
        window.tab_commands()->_bookmark_current_tab();
        QTRY_VERIFY(!messages.isEmpty());
        QStringList said;
        for (const QVariantList &message : std::as_const(messages))
            said << message.value(0).toString();
        QVERIFY2(said.filter(QStringLiteral("Bookmarked")).isEmpty(), qPrintable(said.join('|')));
        // Exactly one failure message, and no "Bookmarked" message before or after it.
        QCOMPARE(said.filter(QStringLiteral("Could not save")).size(), 1);
        QCOMPARE(read_file(_data->locations().BOOKMARKS_PATH), old_bookmarks);

        // A PDF of the page, to a folder on the full disk.
        const QString pdf = _data->locations().DATA_DIR + QStringLiteral("/page.pdf");
        // The dialog is replaced by a function that always returns a path in the full data folder,
        // so no dialog opens.
        window.tab_commands()->printing()->set_save_file_dialog([pdf](QWidget *, const QString &, const QString &, const QString &) {
            return pdf;
        });
        // Clearing the spy leaves only the messages shown while printing.
        messages.clear();
        window.tab_commands()->_print_page();
        const auto shown = [&messages](const QString &text) {
            for (const QVariantList &message : std::as_const(messages)) {
                if (message.value(0).toString() == text)
                    return true;
            }
            return false;
        };
        // PDF output finishes asynchronously and can be slow, so the wait is long.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("Failed to generate PDF.")), 60000);
        QVERIFY(!shown(QStringLiteral("PDF saved successfully.")));
        // No partial PDF may remain after the failed write.
        QVERIFY(!QFileInfo::exists(pdf));

        ModalAnswers answers;
        // The first modal is answered this way: the settings dialog gets "Save and Restart"
        // clicked later, and any other dialog is closed.
        answers.then([](QWidget *dialog) {
            if (!qobject_cast<SettingsDialog *>(dialog)) {
                dialog->close();
                return;
            }
            ModalAnswers::click_later(button_with_text(dialog, QStringLiteral("Save and Restart")));
        });
        ModalAnswers::BoxSeen seen;
        // The next modal is a message box answered with Ok, and its title is kept in `seen`.
        answers.then(ModalAnswers::answer_box(QMessageBox::Ok, &seen));
        _open_settings(&window, _data->context());
        // done() confirms every queued answer was used.
        QVERIFY(answers.done());
        QCOMPARE(seen.title, QStringLiteral("Settings Not Saved"));
        QCOMPARE(read_file(_data->locations().SETTINGS_PATH), old_settings);
        // The folder holds just the two old files: no page.pdf and no temporary file.
        QCOMPARE(names_in_folder(_data->locations().DATA_DIR), (QStringList{QStringLiteral("bookmarks.json"),
                                                      QStringLiteral("settings.json")}));
    }
};

int main(int argc, char *argv[])
{
    // The Browser window and the dialogs need a QApplication, not just a core application.
    QApplication app(argc, argv);
    TestFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
