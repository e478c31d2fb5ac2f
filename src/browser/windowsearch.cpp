#include "browser/windowsearch.h"

#include "search/homepage.h"
#include "search/searchengines.h"
#include "search/searchlogo.h"

#include <QUrl>

namespace quorvel {

WindowSearch window_search(const QString &search_engine, const QString &custom_url,
                           bool disable_ai, const QString &experience, SearchLogo &logo)
{
    WindowSearch search;
    // Start-up only builds a window for a record it could resolve; should
    // one slip through, the window still works with Google Search.
    const std::optional<ResolvedEngine> engine = resolve_engine(search_engine, custom_url);
    const ResolvedEngine resolved =
        engine.value_or(*resolve_engine(GOOGLE_SEARCH, QString()));
    search.search_url = resolved.search_url;
    search.home_url = resolved.home_url;

    // The scripts follow the engine the window really uses.
    search.scripts =
        derive_script_fields(engine ? search_engine : GOOGLE_SEARCH, custom_url, disable_ai, logo);

    if (experience == QLatin1String("quorvel")) {
        const QByteArray logo_bytes = logo.read_png();
        // A custom engine has no name of its own: its address's host says
        // more to the user than the internal marker would.
        QString engine_name = search_engine;
        if (resolved.custom) {
            const QString host = QUrl(custom_url).host();
            engine_name = host.isEmpty() ? custom_url : host;
        }
        search.home_html = build_home_html(search.search_url,
                                           QString::fromLatin1(logo_bytes.toBase64()), engine_name);
    }
    return search;
}

} // namespace quorvel
