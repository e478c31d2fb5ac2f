// The page scripts that clean search pages, pause media and open links with
// Ctrl+click. Each lives as a .js file in the program's resources; these
// accessors read a script once and keep it.
#pragma once

#include <QMap>
#include <QString>

namespace quorvel {

const QString &BG_JS();
const QString &BLOCK_PROMOS_JS();
const QString &CTRL_CLICK_JS();
const QString &PAUSE_MEDIA_JS();

// The engine page scripts ("logo_js" of the catalogue entries).
const QString &GOOGLE_PAGE_JS();
const QString &BING_PAGE_JS();

// Keyed by engine key; no entries for other keys.
const QMap<QString, QString> &SEARCH_RESULTS_LOGO_JS();
const QMap<QString, QString> &DISABLE_AI_JS();

} // namespace quorvel
