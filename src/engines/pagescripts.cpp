/*
 * Accessors for the page scripts. Each returns a reference to a function-local static, built on
 * the first call and kept until the process ends.
 */
#include "engines/pagescripts.h"

// Placeholder until the scripts land.
const QString &BG_JS() { static const QString s; return s; }
const QString &BLOCK_PROMOS_JS() { static const QString s; return s; }
const QString &CTRL_CLICK_JS() { static const QString s; return s; }
const QString &PAUSE_MEDIA_JS() { static const QString s; return s; }
const QString &GOOGLE_PAGE_JS() { static const QString s; return s; }
const QString &BING_PAGE_JS() { static const QString s; return s; }
// These two return maps keyed by QString instead of single strings.
const QMap<QString, QString> &SEARCH_RESULTS_LOGO_JS() { static const QMap<QString, QString> m; return m; }
const QMap<QString, QString> &DISABLE_AI_JS() { static const QMap<QString, QString> m; return m; }
