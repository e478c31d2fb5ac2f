/*
 * Reads the page scripts from resource files under ":/search/scripts/". Each accessor fills a
 * function-local static on its first call and returns a reference to it from then on, so each file
 * is read at most once and every caller shares the same text. The two maps are keyed by engine
 * key, and each holds exactly the three catalogue engines.
 */
#include "search/pagescripts.h"

#include <QFile>

namespace quorvel {

namespace {

// A script from the resources, read whole; the resource is compiled in, so
// a failed read is a build fault and shows as an empty script.
QString read_script(const QString &name)
{
    QFile file(QStringLiteral(":/search/scripts/") + name);
    // A failed open gives a null string, which callers treat like an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The file's bytes are decoded as UTF-8.
    return QString::fromUtf8(file.readAll());
}

} // namespace

const QString &BG_JS()
{
    // Initialised on first call, and C++ makes that initialisation happen once even when several
    // threads call at the same time.
    static const QString script = read_script(QStringLiteral("bg.js"));
    return script;
}

const QString &BLOCK_PROMOS_JS()
{
    static const QString script = read_script(QStringLiteral("block_promos.js"));
    return script;
}

const QString &CTRL_CLICK_JS()
{
    static const QString script = read_script(QStringLiteral("ctrl_click.js"));
    return script;
}

const QString &PAUSE_MEDIA_JS()
{
    static const QString script = read_script(QStringLiteral("pause_media.js"));
    return script;
}

const QString &GOOGLE_PAGE_JS()
{
    static const QString script = read_script(QStringLiteral("google_page.js"));
    return script;
}

const QString &BING_PAGE_JS()
{
    static const QString script = read_script(QStringLiteral("bing_page.js"));
    return script;
}

const QMap<QString, QString> &SEARCH_RESULTS_LOGO_JS()
{
    // Google's entry is a null text, so value() gives it no results-page script, just as for a key
    // with no entry.
    static const QMap<QString, QString> scripts{
        {QStringLiteral("Google Search"), QString()},
        {QStringLiteral("DuckDuckGo"), read_script(QStringLiteral("ddg_logo.js"))},
        {QStringLiteral("Microsoft Bing (Experimental)"), read_script(QStringLiteral("bing_rewards.js"))},
    };
    return scripts;
}

const QMap<QString, QString> &DISABLE_AI_JS()
{
    static const QMap<QString, QString> scripts{
        {QStringLiteral("Google Search"), read_script(QStringLiteral("google_disable_ai.js"))},
        {QStringLiteral("DuckDuckGo"), read_script(QStringLiteral("ddg_disable_ai.js"))},
        {QStringLiteral("Microsoft Bing (Experimental)"), read_script(QStringLiteral("bing_disable_ai.js"))},
    };
    return scripts;
}

} // namespace quorvel
