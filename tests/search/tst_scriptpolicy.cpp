// The script policy without a window: the script fields a window derives
// (with and without the logo), the scripts a tab runs after a load, and the
// AI-page rewrites.

#include "search/scriptpolicy.h"

#include "search/pagescripts.h"
#include "search/searchlogo.h"
#include "tempdatadir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;

namespace {

// The three engine keys used throughout: they are passed to derive_script_fields and also used to
// look up entries in the SEARCH_RESULTS_LOGO_JS and DISABLE_AI_JS maps.
const QString GOOGLE = QStringLiteral("Google Search");
const QString DDG = QStringLiteral("DuckDuckGo");
const QString BING = QStringLiteral("Microsoft Bing (Experimental)");

// Names a script text, so tables can say which script a field holds.
QString describe(const QString &script, const QString &logo)
{
    // A null script reads "none" and an empty one "empty", so the tables can tell an unset field
    // from one set to no text. The null test must come first, because a null QString is also
    // empty.
    if (script.isNull())
        return QStringLiteral("none");
    if (script.isEmpty())
        return QStringLiteral("empty");
    // The ddg logo entry has the given logo put in for %LOGO%, so a field matches it only when it
    // was built with that same logo text. The bing rewards entry is the raw map value, with no
    // substitution.
    const QList<QPair<QString, QString>> known{
        {QStringLiteral("google page"), GOOGLE_PAGE_JS()},
        {QStringLiteral("bing page"), BING_PAGE_JS()},
        {QStringLiteral("bing rewards"), SEARCH_RESULTS_LOGO_JS().value(BING)},
        {QStringLiteral("ddg logo"),
         QString(SEARCH_RESULTS_LOGO_JS().value(DDG)).replace(QStringLiteral("%LOGO%"), logo)},
        {QStringLiteral("google ai"), DISABLE_AI_JS().value(GOOGLE)},
        {QStringLiteral("ddg ai"), DISABLE_AI_JS().value(DDG)},
        {QStringLiteral("bing ai"), DISABLE_AI_JS().value(BING)},
        {QStringLiteral("bg"), BG_JS()},
        {QStringLiteral("promos"), BLOCK_PROMOS_JS()},
        {QStringLiteral("ctrl click"), CTRL_CLICK_JS()},
    };
    // The first matching label wins, so a script equal to two known texts would be reported under
    // the earlier one.
    for (const auto &entry : known) {
        if (entry.second == script)
            return entry.first;
    }
    // Any unknown text comes back unchanged. This lets a failed comparison print the script
    // itself, and lets the injectedScripts rows match the marker texts LOGO, RESULTS and AI
    // directly.
    return script;
}

} // namespace

// Drives the policy functions with plain strings and SearchLogo objects on temporary files, then
// compares the results as labels produced by describe().
class TestScriptPolicy : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for all slots: the data directory must provide a logo at LOGO_PATH, and that path
    // is kept so each test can copy the real PNG into its own temporary directory.
    void initTestCase()
    {
        _data = std::make_unique<TempDataDir>();
        QVERIFY(QFile::exists(_data->locations().LOGO_PATH));
        _shipped_logo = _data->locations().LOGO_PATH;
    }

    void missingLogoDropsOnlyTheLogoScript()
    {
        // The logo path points into an empty temporary directory, so no file exists there and the
        // data URI is null.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvel_logo.png"));
        SearchLogo logo(path);
        QVERIFY(logo.get_logo_data_uri().isNull());

        // Without a logo, DuckDuckGo loses only its results logo script; its AI script is still
        // derived.
        const ScriptFields ddg = derive_script_fields(DDG, QString(), true, logo);
        QCOMPARE(describe(ddg.search_results_logo_js, QString()), QStringLiteral("none"));
        QCOMPARE(describe(ddg.disable_ai_js, QString()), QStringLiteral("ddg ai"));
        // Bing's results script does not use the logo, so a missing file leaves it in place.
        const ScriptFields bing = derive_script_fields(BING, QString(), true, logo);
        QCOMPARE(describe(bing.search_results_logo_js, QString()), QStringLiteral("bing rewards"));

        // Nothing was kept: the file that appears later is read then.
        QVERIFY(QFile::copy(_shipped_logo, path));
        // The same SearchLogo object now returns the copied PNG's URI, so a failed read is not
        // remembered. Compare logoIsReadOnce, where a successful read is remembered.
        QVERIFY(logo.get_logo_data_uri().startsWith(QLatin1String("data:image/png;base64,iVBOR")));
    }

    // Each row gives an engine key, a custom address and the AI setting, then the expected labels
    // of the three fields in order. reads_logo says whether deriving the fields read the logo
    // file.
    void scriptFields_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("custom_url");
        QTest::addColumn<bool>("disable_ai");
        QTest::addColumn<QStringList>("expected"); // logo_js, search_results_logo_js, disable_ai_js
        QTest::addColumn<bool>("reads_logo");

        // Google's page script sits in logo_js, with no results logo; turning disable_ai off
        // clears only the AI field.
        QTest::newRow("google") << GOOGLE << QString() << true
                                << QStringList{"google page", "none", "google ai"} << true;
        QTest::newRow("google, ai kept") << GOOGLE << QString() << false
                                         << QStringList{"google page", "none", "none"} << true;
        // DuckDuckGo's logo_js is an empty text rather than null, and its logo goes into the
        // results script instead.
        QTest::newRow("duckduckgo") << DDG << QString() << true
                                    << QStringList{"empty", "ddg logo", "ddg ai"} << true;
        QTest::newRow("bing") << BING << QString() << true
                              << QStringList{"bing page", "bing rewards", "bing ai"} << true;
        QTest::newRow("bing, ai kept") << BING << QString() << false
                                       << QStringList{"bing page", "bing rewards", "none"} << true;
        // The custom key, and any key outside the three engines, gets no scripts and never reads
        // the logo, whatever the address.
        QTest::newRow("custom") << "__custom__" << "https://search.example/?q={}" << true
                                << QStringList{"none", "none", "none"} << false;
        QTest::newRow("custom without address") << "__custom__" << QString() << true
                                                << QStringList{"none", "none", "none"} << false;
        QTest::newRow("unknown key") << "Yahoo" << QString() << true
                                     << QStringList{"none", "none", "none"} << false;
    }
    void scriptFields()
    {
        QFETCH(QString, engine);
        QFETCH(QString, custom_url);
        QFETCH(bool, disable_ai);
        QFETCH(QStringList, expected);
        QFETCH(bool, reads_logo);

        // A fresh logo on a copy of the file, gone once the fields are
        // derived: the logo still given then is the one they read.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvel_logo.png"));
        QVERIFY(QFile::copy(_shipped_logo, path));
        SearchLogo logo_file(path);
        const ScriptFields fields = derive_script_fields(engine, custom_url, disable_ai, logo_file);
        // Removing the file right after deriving means the URI below can only be non-null if
        // derive_script_fields had already read and kept it. A null URI therefore shows that the
        // logo was never read.
        QVERIFY(QFile::remove(path));
        const QString logo = logo_file.get_logo_data_uri();
        QCOMPARE(!logo.isNull(), reads_logo);
        // The logo read here is the one passed to describe, so "ddg logo" matches only when the
        // logo substituted into the field is that same URI.
        QCOMPARE((QStringList{describe(fields.logo_js, logo),
                              describe(fields.search_results_logo_js, logo),
                              describe(fields.disable_ai_js, logo)}),
                 expected);
        // No field may keep the %LOGO% placeholder, whether or not a logo was available.
        for (const QString &script :
             {fields.logo_js, fields.search_results_logo_js, fields.disable_ai_js})
            QVERIFY(!script.contains(QLatin1String("%LOGO%")));
    }

    void homeAddresses()
    {
        // The list is compared whole, so both the order and the www and bare-host variant of each
        // engine matter.
        QCOMPARE(engine_home_addresses(),
                 (QStringList{"https://www.google.com", "https://google.com", "https://duckduckgo.com",
                              "https://www.duckduckgo.com", "https://www.bing.com",
                              "https://bing.com"}));
    }

    void injectedScripts_data()
    {
        // ok stands for whether the load succeeded. expected lists the injected scripts in order,
        // so the order is tested as well as the set.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("experience");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("with_fields");
        QTest::addColumn<bool>("block_promos");
        QTest::addColumn<QStringList>("expected");

        // all is the full cleanups set on an engine's home page. off_home is the same list without
        // bg, which the rows add only for an https home address.
        const QStringList all{"LOGO", "bg", "AI", "RESULTS", "promos", "ctrl click"};
        const QStringList off_home{"LOGO", "AI", "RESULTS", "promos", "ctrl click"};
        QTest::newRow("cleanups, home with /") << true << "cleanups" << "https://www.google.com/"
                                               << true << true << all;
        QTest::newRow("cleanups, home without path") << true << "cleanups" << "https://www.google.com"
                                                     << true << true << all;
        // A query makes the address no longer a home page, so bg is dropped.
        QTest::newRow("cleanups, home with query") << true << "cleanups"
                                                   << "https://www.google.com/?hl=en" << true << true
                                                   << off_home;
        // Trailing slashes are ignored however many there are.
        QTest::newRow("cleanups, every trailing / goes") << true << "cleanups" << "https://duckduckgo.com//"
                                                         << true << true << all;
        QTest::newRow("cleanups, www added") << true << "cleanups" << "https://www.duckduckgo.com/"
                                             << true << true << all;
        QTest::newRow("cleanups, www removed") << true << "cleanups" << "https://bing.com/" << true
                                               << true << all;
        // Only https counts: the http form of a home address loses bg.
        QTest::newRow("cleanups, plain http") << true << "cleanups" << "http://www.bing.com/" << true
                                              << true << off_home;
        QTest::newRow("cleanups, results") << true << "cleanups"
                                           << "https://www.google.com/search?q=cats" << true << true
                                           << off_home;
        QTest::newRow("cleanups, no promotions") << true << "cleanups" << "https://www.bing.com/"
                                                 << true << false
                                                 << QStringList{"LOGO", "bg", "AI", "RESULTS", "ctrl click"};
        // With empty fields only bg, promos and ctrl click remain; bg depends on the address
        // alone.
        QTest::newRow("cleanups, custom engine") << true << "cleanups" << "https://www.bing.com"
                                                 << false << true
                                                 << QStringList{"bg", "promos", "ctrl click"};
        // The quorvel experience runs the AI and results fields, but neither LOGO nor bg, even on
        // a home page.
        QTest::newRow("quorvel") << true << "quorvel" << "https://www.google.com/" << true << true
                                 << QStringList{"AI", "RESULTS", "promos", "ctrl click"};
        QTest::newRow("quorvel, start page") << true << "quorvel" << "about:home" << true << false
                                             << QStringList{"AI", "RESULTS", "ctrl click"};
        // The default experience, and any unknown one, runs none of the fields: only promos when
        // asked for, plus ctrl click.
        QTest::newRow("default") << true << "default" << "https://www.google.com/" << true << true
                                 << QStringList{"promos", "ctrl click"};
        QTest::newRow("default, no promotions") << true << "default" << "https://www.google.com/"
                                                << true << false << QStringList{"ctrl click"};
        QTest::newRow("unknown experience") << true << "fancy" << "https://www.google.com/" << true
                                            << true << QStringList{"promos", "ctrl click"};
        // A failed load injects nothing, not even ctrl click.
        QTest::newRow("failed load") << false << "cleanups" << "https://www.google.com/" << true
                                     << true << QStringList{};
    }
    void injectedScripts()
    {
        QFETCH(bool, ok);
        QFETCH(QString, experience);
        QFETCH(QString, address);
        QFETCH(bool, with_fields);
        QFETCH(bool, block_promos);
        QFETCH(QStringList, expected);

        // with_fields fills logo_js, search_results_logo_js and disable_ai_js with the texts LOGO,
        // RESULTS and AI, in that order. The expected lists therefore show the AI script injected
        // before the results script.
        ScriptFields fields;
        if (with_fields)
            fields = {QStringLiteral("LOGO"), QStringLiteral("RESULTS"), QStringLiteral("AI")};
        QStringList names;
        for (const QString &script : scripts_to_inject(ok, experience, address, fields, block_promos))
            names << describe(script, QString());
        QCOMPARE(names, expected);

        // Empty texts count as no script, as none does.
        if (!with_fields) {
            const ScriptFields empty{QStringLiteral(""), QStringLiteral(""), QStringLiteral("")};
            QCOMPARE(scripts_to_inject(ok, experience, address, empty, block_promos),
                     scripts_to_inject(ok, experience, address, fields, block_promos));
        }
    }

    void aiRedirect_data()
    {
        QTest::addColumn<QString>("address");
        // An empty expected value means ai_redirect_for should return a null string, i.e. no
        // redirect.
        QTest::addColumn<QString>("expected"); // empty: stay

        const QString g = QStringLiteral("https://www.google.com");
        const QString b = QStringLiteral("https://www.bing.com");
        // udm=50 is removed together with its & separator.
        QTest::newRow("ai mode") << g + "/search?q=cats&udm=50" << g + "/search?q=cats";
        // ntc is removed as well when udm=50 is present or the path is /search/ai; on its own it
        // stays, as the next rows show.
        QTest::newRow("ai mode with ntc") << g + "/search?q=cats&udm=50&ntc=12" << g + "/search?q=cats";
        QTest::newRow("ai mode, every match") << g + "/search?q=cats&udm=50&x=1&udm=50"
                                              << g + "/search?q=cats&x=1";
        QTest::newRow("ai mode on any site") << "https://example.org/a?b=1&udm=50" << "https://example.org/a?b=1";
        QTest::newRow("ntc alone stays") << g + "/search?q=cats&ntc=7" << "";
        QTest::newRow("ai path without parameters stays") << g + "/search/ai?q=cats" << "";
        QTest::newRow("ai path loses ntc") << "https://google.com/search/ai?q=cats&ntc=3"
                                           << "https://google.com/search/ai?q=cats";
        // Matching is case-sensitive, so UDM=50 is left as it is.
        QTest::newRow("case counts") << g + "/search?q=cats&UDM=50" << "";
        // The parameter after a removed first one opens the query.
        QTest::newRow("ai mode first") << g + "/search?udm=50&q=cats" << g + "/search?q=cats";
        QTest::newRow("ai mode and ntc first") << g + "/search?udm=50&ntc=4&q=cats&hl=en"
                                               << g + "/search?q=cats&hl=en";
        // With no parameter left, the ? goes too.
        QTest::newRow("ai mode only parameter") << g + "/search?udm=50" << g + "/search";
        QTest::newRow("ntc first") << g + "/search?ntc=5&udm=50" << g + "/search";
        // Only the query's own opening "?" is handed on; a "?" inside a
        // value or the fragment is plain text.
        QTest::newRow("ai mode after a question mark in a value")
            << g + "/search?q=a?udm=50&x=1" << g + "/search?q=a&x=1";
        QTest::newRow("ntc after a question mark in a value")
            << g + "/search?q=a?ntc=3&udm=50&x=1" << g + "/search?q=a&x=1";
        QTest::newRow("ai mode after a question mark in the fragment")
            << g + "/search?q=a#b?udm=50&x=1" << g + "/search?q=a#b&x=1";
        QTest::newRow("ai mode in a fragment, no query")
            << "https://example.org/a#b?udm=50&x=1" << "https://example.org/a#b&x=1";
        QTest::newRow("ai mode first, question mark in a later value")
            << g + "/search?udm=50&q=a?b" << g + "/search?q=a?b";
        // Google's rule wins over Bing's.
        QTest::newRow("ai mode on a chat page") << b + "/chat?q=x&udm=50" << b + "/chat?q=x";

        QTest::newRow("bing chat") << b + "/chat?q=cats&form=X" << b + "/search?q=cats";
        QTest::newRow("bing chat without query") << b + "/chat" << b;
        // An empty q is still carried over.
        QTest::newRow("bing chat with empty query") << b + "/chat?q=&form=X" << b + "/search?q=";
        QTest::newRow("bing conversation") << "https://bing.com/search?showconv=1&q=dogs"
                                           << b + "/search?q=dogs";
        QTest::newRow("copilot search keeps the query as is") << b + "/copilotsearch?q=a%20b&FORM=C"
                                                              << b + "/search?q=a%20b";
        QTest::newRow("bing search stays") << b + "/search?q=cats" << "";
        // The path match is case-sensitive, so /Chat stays.
        QTest::newRow("bing chat case counts") << b + "/Chat?q=cats" << "";
        // Chat paths are only rewritten on Bing hosts.
        QTest::newRow("other pages stay") << "https://example.org/chat?q=1" << "";
        // A query that names a chat page leads to a search that names it
        // too; that search is not asked for again.
        QTest::newRow("query names a chat page") << b + "/chat?q=bing.com/chat" << b + "/search?q=bing.com/chat";
        QTest::newRow("search for a chat page stays") << b + "/search?q=bing.com/chat" << "";
    }
    void aiRedirect()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        // An empty expected value is turned into a null QString, so the comparison also separates
        // null from empty.
        QCOMPARE(ai_redirect_for(address), expected.isEmpty() ? QString() : expected);
        // Every rewrite comes to rest within two steps.
        QString step = ai_redirect_for(address);
        // Example: google.com/search?q=cats&udm=50 goes to /search?q=cats, which asks for nothing
        // more, so step becomes null after one further call. If a rewrite is still present after
        // two calls, it is printed as the failure message.
        for (int i = 0; i < 2 && !step.isNull(); ++i)
            step = ai_redirect_for(step);
        QVERIFY2(step.isNull(), qPrintable(step));
    }

private:
    // Held for the whole run so the logo file it provides stays in place for every slot.
    std::unique_ptr<TempDataDir> _data;
    QString _shipped_logo;
};

// The GUI-less main runs on a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestScriptPolicy)
#include "tst_scriptpolicy.moc"
