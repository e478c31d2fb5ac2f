// The site lists, host matching and the background rule, without a window.
#include "browser/backgroundrule.h"
#include "browser/sitelists.h"

#include <QTest>

using namespace quorvel;

// Checks the static and media site lists, host matching and the background rule as plain
// functions, with no window or web engine. The list checks pin the sizes, that no entry repeats or
// appears in both lists, and the shape of each entry. Table-driven rows then feed hosts to the two
// public host checks, and small hand-made sets to _host_matches itself, to fix how whole labels,
// case and empty labels are treated. The rule rows cover every combination of the three tab flags.
// Declaring BackgroundAction as a metatype lets it be a data column and be fetched.
Q_DECLARE_METATYPE(BackgroundAction)

class TestSiteLists : public QObject
{
    Q_OBJECT
private slots:
    void listsAreWellFormed()
    {
        QCOMPARE(STATIC_SITES.size(), 256);
        QCOMPARE(MEDIA_SITES.size(), 32);
        // No entry twice, so each set is as large as its list.
        QCOMPARE(static_site_set().size(), STATIC_SITES.size());
        QCOMPARE(media_site_set().size(), MEDIA_SITES.size());
        // Disjoint lists do not stop a host from matching both: music.amazon.com below does,
        // through two different entries.
        QVERIFY2(!static_site_set().intersects(media_site_set()), "the lists share an entry");

        int with_path = 0;
        for (const QStringList *list : {&STATIC_SITES, &MEDIA_SITES}) {
            for (const QString &entry : *list) {
                QVERIFY2(entry == entry.toLower(), qPrintable(entry));
                QVERIFY2(!entry.isEmpty() && !entry.startsWith(QLatin1Char('.'))
                             && !entry.endsWith(QLatin1Char('.')) && !entry.contains(QLatin1Char(' ')),
                         qPrintable(entry));
                if (entry.contains(QLatin1Char('/')))
                    ++with_path;
            }
        }
        // Exactly one entry across both lists holds a '/'. Such an entry can never match a host,
        // as the example.net/path set further down shows.
        QCOMPARE(with_path, 1);
        // The catalogue engines lead the list.
        for (const char *engine : {"google.com", "duckduckgo.com", "bing.com"})
            QVERIFY(STATIC_SITES.indexOf(QLatin1String(engine)) < 9);
    }

    void hostMatches_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("is_static");
        QTest::addColumn<bool>("is_media");

        // Matching tries each whole-label suffix of the host: a.b.en.m.wikipedia.org tries itself,
        // b.en.m.wikipedia.org and so on down to wikipedia.org and org, and hits at wikipedia.org.
        QTest::newRow("equal host") << "wikipedia.org" << true << false;
        QTest::newRow("one label deeper") << "en.wikipedia.org" << true << false;
        QTest::newRow("several labels deeper") << "a.b.en.m.wikipedia.org" << true << false;
        // notwikipedia.org only yields the suffixes notwikipedia.org and org, so the entry, which
        // is only part of the first label, never comes up.
        QTest::newRow("suffix without a dot") << "notwikipedia.org" << false << false;
        // dropbox.com yields dropbox.com and com; x.com is never a whole-label suffix of it, so
        // the media list does not match.
        QTest::newRow("short media entry is a whole label") << "dropbox.com" << false << false;
        QTest::newRow("short media entry") << "x.com" << false << true;
        QTest::newRow("entry is only a suffix of the host's label") << "mywikipedia.org" << false << false;
        QTest::newRow("entry with labels in front of a known host") << "www.youtube.com" << false << true;
        // The public checks fold case before matching, unlike _host_matches, which compares
        // exactly.
        QTest::newRow("upper case") << "WWW.YouTube.COM" << false << true;
        // The trailing dot leaves an empty last label, so the suffixes are wikipedia.org., org.
        // and the empty string, and none equals a list entry.
        QTest::newRow("trailing dot") << "wikipedia.org." << false << false;
        QTest::newRow("trailing dot media") << "youtube.com." << false << false;
        QTest::newRow("ip address") << "142.250.185.78" << false << false;
        QTest::newRow("ipv6 address") << "::1" << false << false;
        QTest::newRow("empty host") << "" << false << false;
        QTest::newRow("lone dot") << "." << false << false;
        QTest::newRow("maps host matches through its domain") << "maps.google.com" << true << false;
        QTest::newRow("top-level label alone") << "com" << false << false;
        // Both: the background rule checks media first.
        QTest::newRow("music sub-site of a shop") << "music.amazon.com" << true << true;
        QTest::newRow("shop of the same platform is static") << "www.amazon.com" << true << false;
        QTest::newRow("short link domain") << "youtu.be" << false << true;
        QTest::newRow("catalogue engine search host") << "www.bing.com" << true << false;
    }
    void hostMatches()
    {
        QFETCH(QString, host);
        QFETCH(bool, is_static);
        QFETCH(bool, is_media);
        // Each row checks both lists, so a host expected in only one must also be absent from the
        // other.
        QCOMPARE(is_static_host(host), is_static);
        QCOMPARE(is_media_host(host), is_media);
    }

    // _host_matches compares exactly: the callers lower-case, and a list
    // entry with a path can never equal a host or a suffix of one.
    void hostMatchesIsExact_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("expected");
        QTest::newRow("upper case not folded") << "EXAMPLE.org" << false;
        QTest::newRow("equal") << "example.org" << true;
        QTest::newRow("deeper") << "www.example.org" << true;
        // The empty host is one empty label. That label is not in this set, so there is no match,
        // unlike in emptyLabelsAreKept.
        QTest::newRow("empty host, empty label in the set") << "" << false;
        QTest::newRow("path entry, host alone") << "example.net" << false;
        QTest::newRow("trailing dot") << "example.org." << false;
    }
    void hostMatchesIsExact()
    {
        QFETCH(QString, host);
        QFETCH(bool, expected);
        // Both entries are lower case, and example.net/path is there to show that an entry with a
        // path cannot match even the host it starts with.
        const QSet<QString> set = {QStringLiteral("example.org"), QStringLiteral("example.net/path")};
        QCOMPARE(_host_matches(host, set), expected);
    }

    void emptyLabelsAreKept()
    {
        // An empty host is one empty label, and a trailing dot leaves an
        // empty last label: both are looked up, so a set that holds the
        // empty string matches them.
        const QSet<QString> empty = {QString()};
        QVERIFY(_host_matches(QString(), empty));
        QVERIFY(_host_matches(QStringLiteral("example.org."), empty));
        QVERIFY(!_host_matches(QStringLiteral("example.org"), empty));
        const QSet<QString> dotted = {QStringLiteral("org.")};
        // example.org. splits into example, org and an empty label, so its suffixes are
        // example.org., org. and the empty string, and org. is found.
        QVERIFY(_host_matches(QStringLiteral("example.org."), dotted));
    }

    void backgroundRule_data()
    {
        QTest::addColumn<bool>("media_site");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("static_site");
        QTest::addColumn<BackgroundAction>("expected");
        const auto pause = BackgroundAction::PauseAndFreeze, leave = BackgroundAction::Leave,
                   discard = BackgroundAction::Discard, freeze = BackgroundAction::Freeze;
        // Every combination: media wins over activity, activity over the
        // static list.
        QTest::newRow("media idle") << true << false << false << pause;
        QTest::newRow("media loading or playing") << true << true << false << pause;
        QTest::newRow("media on a static domain") << true << false << true << pause;
        QTest::newRow("media, active, static domain") << true << true << true << pause;
        QTest::newRow("static active") << false << true << true << leave;
        QTest::newRow("other active") << false << true << false << leave;
        QTest::newRow("static idle") << false << false << true << discard;
        QTest::newRow("other idle") << false << false << false << freeze;
    }
    void backgroundRule()
    {
        QFETCH(bool, media_site);
        QFETCH(bool, active);
        QFETCH(bool, static_site);
        QFETCH(BackgroundAction, expected);
        // All three flags are set, so whatever defaults BackgroundTabState has cannot affect the
        // result.
        BackgroundTabState tab;
        tab.media_site = media_site;
        tab.active = active;
        tab.static_site = static_site;
        QCOMPARE(background_action(tab), expected);
    }
};

// The guiless main runs these tests without a window system, since nothing here builds a widget or
// a page.
QTEST_GUILESS_MAIN(TestSiteLists)
#include "tst_sitelists.moc"
