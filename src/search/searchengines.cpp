#include "search/searchengines.h"

#include "search/pagescripts.h"

namespace quorvel {

const std::vector<std::pair<QString, SearchEngine>> &SEARCH_ENGINES()
{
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
    const int at = search_template.indexOf(QLatin1String("{}"));
    if (at < 0)
        return search_template;
    QString address = search_template;
    return address.replace(at, 2, query);
}

std::optional<ResolvedEngine> resolve_engine(const QString &key, const QString &custom_url)
{
    if (key == CUSTOM_ENGINE_KEY) {
        if (custom_url.isEmpty())
            return std::nullopt;
        return ResolvedEngine{custom_url, custom_url, true};
    }
    const SearchEngine *engine = find_search_engine(key);
    if (!engine)
        return std::nullopt;
    return ResolvedEngine{engine->search_url, engine->home_url, false};
}

} // namespace quorvel
