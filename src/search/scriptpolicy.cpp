#include "search/scriptpolicy.h"

#include "search/pagescripts.h"
#include "search/searchengines.h"
#include "search/searchlogo.h"

#include <QRegularExpression>
#include <QUrl>

namespace quorvel {

namespace {

const QString LOGO_PLACEHOLDER = QStringLiteral("%LOGO%");

bool present(const QString &script)
{
    return !script.isEmpty();
}

// A catalogue host without its "www." label ("google.com").
QString bare_host(const QString &engine_key)
{
    const SearchEngine *engine = find_search_engine(engine_key);
    QString host = engine ? QUrl(engine->home_url).host() : QString();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

// Where the address's query opens: its first "?", unless a "#" comes
// first (then every "?" belongs to the fragment). -1 when it has no query.
int query_opening(const QString &address)
{
    const int question = int(address.indexOf(QLatin1Char('?')));
    const int hash = int(address.indexOf(QLatin1Char('#')));
    return hash >= 0 && hash < question ? -1 : question;
}

// Removes every match of `pattern`, left to right. A match that took the
// "?" that opens the query hands it on to the parameter after it, so the
// address keeps a well-formed query ("/search?udm=50&q=cats" gives
// "/search?q=cats"); any other "?" is part of a value or the fragment, and
// handing it on would merge the next parameter into that value.
QString without_matches(QString text, const QRegularExpression &pattern)
{
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = pattern.match(text, from);
        if (!match.hasMatch())
            return text;
        const int start = int(match.capturedStart());
        const bool opened_query = start == query_opening(text);
        text.remove(start, int(match.capturedLength()));
        if (opened_query && start < text.size() && text.at(start) == QLatin1Char('&'))
            text[start] = QLatin1Char('?');
        from = start;
    }
}

} // namespace

ScriptFields derive_script_fields(const QString &engine_key, const QString &custom_url,
                                  bool disable_ai, SearchLogo &logo_file)
{
    if (engine_key == CUSTOM_ENGINE_KEY && !custom_url.isEmpty())
        return {};
    const SearchEngine *engine = find_search_engine(engine_key);
    if (!engine)
        return {};

    const QString logo = logo_file.get_logo_data_uri();
    // Without the logo file a script that would show it is left out, so the
    // engine's own logo stays rather than a broken image.
    auto with_logo = [&logo](QString script) {
        if (!script.contains(LOGO_PLACEHOLDER))
            return script;
        if (logo.isNull())
            return QString();
        return script.replace(LOGO_PLACEHOLDER, logo);
    };

    ScriptFields fields;
    // Not null even when the engine has no page script: an empty text.
    fields.logo_js = with_logo(engine->logo_js.isNull() ? QStringLiteral("") : engine->logo_js);
    const QString results = SEARCH_RESULTS_LOGO_JS().value(engine_key);
    if (!results.isEmpty())
        fields.search_results_logo_js = with_logo(results);
    if (disable_ai) {
        const QString ai = DISABLE_AI_JS().value(engine_key);
        fields.disable_ai_js = ai.isNull() ? QStringLiteral("") : ai;
    }
    return fields;
}

const QStringList &engine_home_addresses()
{
    static const QStringList addresses = [] {
        const QString scheme = QStringLiteral("https://");
        const QString www = QStringLiteral("www.");
        QStringList list;
        for (const auto &entry : SEARCH_ENGINES()) {
            const QString &home = entry.second.home_url;
            list << home;
            QString toggled = home;
            if (toggled.startsWith(scheme + www))
                toggled.remove(scheme.size(), www.size());
            else
                toggled.insert(scheme.size(), www);
            list << toggled;
        }
        return list;
    }();
    return addresses;
}

QStringList scripts_to_inject(bool ok, const QString &experience, const QString &address,
                              const ScriptFields &fields, bool block_promos)
{
    QStringList scripts;
    if (!ok)
        return scripts;
    if (experience == QLatin1String("cleanups")) {
        if (present(fields.logo_js))
            scripts << fields.logo_js;
        QString bare = address;
        while (bare.endsWith(QLatin1Char('/')))
            bare.chop(1);
        if (engine_home_addresses().contains(bare))
            scripts << BG_JS();
        if (present(fields.disable_ai_js))
            scripts << fields.disable_ai_js;
        if (present(fields.search_results_logo_js))
            scripts << fields.search_results_logo_js;
    } else if (experience == QLatin1String("quorvel")) {
        if (present(fields.disable_ai_js))
            scripts << fields.disable_ai_js;
        if (present(fields.search_results_logo_js))
            scripts << fields.search_results_logo_js;
    }
    if (block_promos)
        scripts << BLOCK_PROMOS_JS();
    scripts << CTRL_CLICK_JS();
    return scripts;
}

QString ai_redirect_for(const QString &address)
{
    static const QString google_ai_path = bare_host(GOOGLE_SEARCH) + QStringLiteral("/search/ai");
    static const QStringList bing_ai_paths = [] {
        const QString host = bare_host(MICROSOFT_BING);
        return QStringList{host + QStringLiteral("/chat"), host + QStringLiteral("/search?showconv"),
                           host + QStringLiteral("/copilotsearch")};
    }();
    static const QRegularExpression ai_mode(QStringLiteral("[&?]udm=50"));
    static const QRegularExpression ntc(QStringLiteral("[&?]ntc=[0-9]+"));
    static const QRegularExpression query(QStringLiteral("[?&]q=([^&]*)"));

    // Google's AI mode: the same page without the parameters that ask for it.
    if (address.contains(QLatin1String("udm=50")) || address.contains(google_ai_path)) {
        const QString cleaned = without_matches(without_matches(address, ai_mode), ntc);
        return cleaned == address ? QString() : cleaned;
    }

    // Bing's chat and Copilot pages: the plain search for the same query.
    for (const QString &path : bing_ai_paths) {
        if (!address.contains(path))
            continue;
        const SearchEngine *bing = find_search_engine(MICROSOFT_BING);
        const QRegularExpressionMatch match = query.match(address);
        const QString target = match.hasMatch()
                                   ? expand_search_template(bing->search_url, match.captured(1))
                                   : bing->home_url;
        // A query that itself names such a page leads to an address that
        // matches again; once the tab is there, it stays.
        if (target == address || QUrl(target).toString() == address)
            return QString();
        return target;
    }
    return QString();
}

} // namespace quorvel
