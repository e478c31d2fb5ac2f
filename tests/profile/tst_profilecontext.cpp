// What a profile's context does at the edges of its life: the visits still
// queued when it ends are written, a reset profile's engine folders are
// removed once more, and the files it holds are read only when first
// needed, not when it is made.
#include "blocker/siteallowlist.h"
#include "core/privatefiles.h"
#include "profile/profilecontext.h"
#include "records/recordstore.h"

#include "recordfiletext.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace recordtest;

namespace {

DataLocations locations_in(const QTemporaryDir &folder)
{
    const DataLocations locations =
        data_locations_for(folder.path(), folder.path() + QStringLiteral("/Quorvel"));
    make_private_folder(locations.DATA_DIR);
    return locations;
}

} // namespace

class TestProfileContext : public QObject
{
    Q_OBJECT

private slots:
    void queuedVisitsAreWrittenWhenItEnds()
    {
        QTemporaryDir folder;
        const DataLocations locations = locations_in(folder);
        {
            ProfileContext context(locations);
            for (int visit = 0; visit < 200; ++visit)
                QVERIFY(queue_history_entry(context.history(),
                                            QStringLiteral("https://a.example/%1").arg(visit),
                                            QStringLiteral("A")));
        }
        ProfileContext reader(locations);
        QCOMPARE(reader.history().records().size(), std::size_t(200));
        QCOMPARE(record_url(reader.history().records().back()), QStringLiteral("https://a.example/199"));
    }

    // The web engine writes to its folders until it has shut down; the
    // context, which outlives it, takes them away again.
    void resetFoldersAreRemovedAgainWhenItEnds()
    {
        QTemporaryDir folder;
        const DataLocations locations = locations_in(folder);
        write_file(locations.HISTORY_PATH, "[]");
        {
            ProfileContext context(locations);
            QVERIFY(QDir().mkpath(locations.PROFILE_STORAGE_PATH));
            QCOMPARE(context.profile_reset().reset(), QStringList());
            QVERIFY(!QFileInfo::exists(locations.HISTORY_PATH));
            QVERIFY(!QFileInfo::exists(locations.PROFILE_STORAGE_PATH));
            QVERIFY(QDir().mkpath(locations.PROFILE_STORAGE_PATH + QStringLiteral("/Local Storage")));
            QVERIFY(QDir().mkpath(locations.PROFILE_CACHE_PATH));
            write_file(locations.PROFILE_CACHE_PATH + QStringLiteral("/late"), "written after");
            // Nor does a visit bring the history back.
            QVERIFY(queue_history_entry(context.history(), QStringLiteral("https://late.example/"),
                                        QStringLiteral("Late")));
        }
        QVERIFY(!QFileInfo::exists(locations.PROFILE_STORAGE_PATH));
        QVERIFY(!QFileInfo::exists(locations.PROFILE_CACHE_PATH));
        QVERIFY(!QFileInfo::exists(locations.HISTORY_PATH));
    }

    void filesAreReadWhenFirstNeeded()
    {
        QTemporaryDir folder;
        const DataLocations locations = locations_in(folder);
        ProfileContext context(locations);
        write_file(locations.ADBLOCK_ALLOWLIST_PATH, "[\n  \"a.example\"\n]");
        write_file(locations.BOOKMARKS_PATH, history_json({{"https://b.example/", "B"}}));
        QVERIFY(context.ad_allowlist().contains(QStringLiteral("a.example")));
        QCOMPARE(urls_of(context.bookmarks().records()), QStringList{"https://b.example/"});
        QCOMPARE(context.ad_blocker(), nullptr);
        QCOMPARE(context.downloads(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestProfileContext)
#include "tst_profilecontext.moc"
