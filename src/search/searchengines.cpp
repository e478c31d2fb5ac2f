/*
 * Holds the search engine catalogue as an ordered list of key and engine pairs, built once on
 * first use. find_search_engine scans that list and returns a pointer into it, which stays valid
 * for the rest of the run. resolve_engine turns a settings key into a window's search and home
 * addresses. A custom address must pass is_web_address before it is used.
 */
#include "search/searchengines.h"

#include "search/pagescripts.h"

#include <QUrl>

namespace quorvel {

const std::vector<std::pair<QString, SearchEngine>> &SEARCH_ENGINES()
{
    // Building this list calls GOOGLE_PAGE_JS and BING_PAGE_JS, so the first use of the catalogue
    // reads those two script files; DuckDuckGo has no script at all.
    static const std::vector<std::pair<QString, SearchEngine>> engines = {
        {GOOGLE_SEARCH,
         {QStringLiteral("https://www.google.com/search?q={}"),
          QStringLiteral("https://www.google.com"), GOOGLE_PAGE_JS()}},
        {DUCKDUCKGO,
         {QStringLiteral("https://duckduckgo.com/?q={}"), QStringLiteral("https://duckduckgo.com"),
          QString()}},
        {MICROSOFT_BING,
         {QStringLiteral("https://www.bing.com/search?q={}"),
          QStringLiteral("https://www.bing.com"), BING_PAGE_JS()}},
    };
    return engines;
}

QStringList engine_keys()
{
    QStringList keys;
    for (const auto &entry : SEARCH_ENGINES())
        keys << entry.first;
    return keys;
}

const SearchEngine *find_search_engine(const QString &key)
{
    for (const auto &entry : SEARCH_ENGINES()) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

QString expand_search_template(const QString &search_template, const QString &query)
{
    // Only the first "{}" is replaced: "?q={}&r={}" with "cats" gives "?q=cats&r={}".
    const int at = search_template.indexOf(QLatin1String("{}"));
    if (at < 0)
        return search_template;
    QString address = search_template;
    // The query goes in exactly as given; any encoding is the caller's task.
    return address.replace(at, 2, query);
}

namespace {

// Parsed as the window parses it, so what is checked is what would load.
bool is_web_address(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme(); // always lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

bool is_valid_custom_search_url(const QString &address)
{
    // The template is parsed with a sample word in place, as a real search would be:
    // "javascript:{}" becomes "javascript:words", whose scheme is neither http nor https, so it is
    // refused.
    return address.contains(QLatin1String("{}"))
        && is_web_address(expand_search_template(address, QStringLiteral("words")));
}

std::optional<ResolvedEngine> resolve_engine(const QString &key, const QString &custom_url)
{
    if (key == CUSTOM_ENGINE_KEY) {
        // Without "{}" the window still works (searches go to the default
        // template), so only what it must never load is refused here.
        if (!is_web_address(custom_url))
            return std::nullopt;
        // A custom engine has no separate home page, so its one address serves as both.
        return ResolvedEngine{custom_url, custom_url, true};
    }
    const SearchEngine *engine = find_search_engine(key);
    if (!engine)
        return std::nullopt;
    return ResolvedEngine{engine->search_url, engine->home_url, false};
}

} // namespace quorvel
