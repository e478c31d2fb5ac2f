// Saves the user's files over and over, each save a new and longer version,
// until it is killed: the subject of the interrupted-save test.
//   quorvel_savewriter [--direct | --background | --visit-and-quit]
// Runs on the data folder under XDG_DATA_HOME and goes on from the versions
// it finds there. Before each round of saves it prints the round's version,
// so the test knows how many saves were under way. --direct writes in place
// (open, truncate, write in small pieces): the unsafe way, which the test
// uses to show that it can see a torn file at all. --background appends one
// visit per round to the history the way the window does, written by the
// background writer. --visit-and-quit records one visit and ends at once.
#include "core/datalocations.h"
#include "core/privatefiles.h"
#include "core/recordlist.h"
#include "profile/profilecontext.h"
#include "records/recordstore.h"
#include "settings/settingsfile.h"
#include "savefixture.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace quorvel;

using savefixture::File;

namespace {

bool write_in_place(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qsizetype at = 0; at < data.size(); at += 64) {
        file.write(data.mid(at, 64));
        file.flush();
    }
    return true;
}

int stored_version(File file, const QString &path)
{
    QFile stored(path);
    if (!stored.open(QIODevice::ReadOnly))
        return 0;
    return savefixture::version_of(file, stored.readAll()).value_or(0);
}

} // namespace

int main(int argc, char *argv[])
{
    const DataLocations locations = data_locations_from_environment(executable_dir(argv[0]));
    if (!make_private_folder(locations.DATA_DIR))
        return 1;
    // As in the program: made before the application object and gone after
    // it, writing what is still queued on its way out.
    ProfileContext context(locations);
    QCoreApplication app(argc, argv);
    const bool direct = app.arguments().contains(QStringLiteral("--direct"));
    const bool background = app.arguments().contains(QStringLiteral("--background"));
    if (app.arguments().contains(QStringLiteral("--visit-and-quit"))) {
        // Returning at once ends the program while the write is under way.
        return queue_history_entry(context.history(), QStringLiteral("https://quit.example/"),
                                   QStringLiteral("Quit"))
            ? 0
            : 1;
    }

    const struct
    {
        File file;
        QString path;
    } files[] = {{File::Settings, locations.SETTINGS_PATH},
                 {background ? File::Visits : File::History, locations.HISTORY_PATH},
                 {File::Bookmarks, locations.BOOKMARKS_PATH}};
    int version = 0;
    for (const auto &entry : files)
        version = std::max(version, stored_version(entry.file, entry.path));

    for (;;) {
        ++version;
        std::printf("%d\n", version);
        std::fflush(stdout);
        for (const auto &entry : files) {
            if (direct) {
                write_in_place(entry.path, savefixture::bytes(entry.file, version));
            } else if (entry.file == File::Settings) {
                save_settings(entry.path, savefixture::settings_record(version));
            } else if (entry.file == File::Visits) {
                // Version k of the history is its first k visits, whatever
                // the round's number.
                RecordStore &history = context.history();
                history.append(savefixture::visit(int(history.records().size()) + 1));
                // Now and then the writer catches up, as it does between
                // visits in the window.
                if (version % 8 == 0)
                    history.wait_written();
            } else if (entry.file == File::History) {
                _save_history(context.history(), savefixture::records(entry.file, version));
            } else {
                _save_bookmarks(context.bookmarks(), savefixture::records(entry.file, version));
            }
        }
    }
}
