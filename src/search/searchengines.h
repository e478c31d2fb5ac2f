// The catalogue of search engines the program knows by name, and how the
// settings' engine key (or a custom address) becomes a window's addresses.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

struct SearchEngine
{
    QString search_url; // template: "{}" stands where the query goes
    QString home_url;   // no path, no trailing "/"
    QString logo_js;    // the engine's own page script; may be empty
};

inline const QString CUSTOM_ENGINE_KEY = QStringLiteral("__custom__");
inline const QString GOOGLE_SEARCH = QStringLiteral("Google Search");
inline const QString DUCKDUCKGO = QStringLiteral("DuckDuckGo");
inline const QString MICROSOFT_BING = QStringLiteral("Microsoft Bing (Experimental)");

// Ordered as every list that shows the catalogue.
const std::vector<std::pair<QString, SearchEngine>> &SEARCH_ENGINES();

QStringList engine_keys();
const SearchEngine *find_search_engine(const QString &key);

// The query in place of the first "{}"; a template without one is unchanged.
QString expand_search_template(const QString &search_template, const QString &query);

struct ResolvedEngine
{
    QString search_url;
    QString home_url;
    bool custom = false;
};

// What a custom engine's address must be: http or https, with a host, and
// "{}" where the words go. Anything else (a "javascript:" address would run
// the typed words in the current site) is refused by the settings dialog
// and sent back to it by start-up.
bool is_valid_custom_search_url(const QString &address);

// A window's addresses for an engine key; nothing when the key names no
// entry, or is the custom marker with an address that is not a web page
// (http or https with a host), which a window must never load.
std::optional<ResolvedEngine> resolve_engine(const QString &key, const QString &custom_url);

} // namespace quorvel
