// What a window searches with and opens as its start page, worked out once
// from the search settings it is built with.
#pragma once

#include "search/scriptpolicy.h"

#include <QString>

namespace quorvel {

class SearchLogo;

struct WindowSearch
{
    QString search_url; // "{}" stands for the query
    QString home_url;
    ScriptFields scripts;
    QString home_html; // the start page; empty unless the experience is "quorvel"
};

// An engine key start-up could not resolve falls back to Google Search, and
// the scripts follow the engine really used. `custom_url` null means none.
WindowSearch window_search(const QString &search_engine, const QString &custom_url,
                           bool disable_ai, const QString &experience, SearchLogo &logo);

} // namespace quorvel
