// The EasyList filter list on the Qt side: fetching it at most once a week
// into a cache in the data folder, building the filter engine from that
// cache, and installing the request blocker into the named web profile at
// start-up. Everything here runs synchronously, before any window exists.
#pragma once

#include "adblock/engine.h"

#include <QString>
#include <QUrl>

#include <memory>

class QWebEngineProfile;

namespace quorvel {

class AdBlockInterceptor;
class SiteAllowlist;

extern const QUrl EASYLIST_URL;

// A cache younger than this is used without any network access.
constexpr qint64 EASYLIST_MAX_AGE_SECS = 604800;

// Upper bound on the whole fetch, so a hung network cannot hold start-up.
constexpr int EASYLIST_FETCH_TIMEOUT_MS = 30000;

// EasyList is about 2 MB; anything this large is not the list, and
// building an engine from it would hold start-up for many seconds.
constexpr qint64 EASYLIST_MAX_BYTES = 50LL * 1024 * 1024;

// What the window says once when the cached list could not be used.
inline constexpr const char *FILTER_LIST_UNUSABLE_NOTICE =
    "The filter list could not be used; pages load unfiltered.";

// Whether a fetched body is a filter list: text whose first line begins
// with "[Adblock", as EasyList's does. A captive portal's page or an error
// page sent with status 200 is not, and must not replace the cache.
bool looks_like_fetched_list(const QByteArray &body);

// Refreshes the cache at `cache_path` (EASYLIST_PATH) when it is missing or
// stale. Failures are silent:
// the old cache (if any) stays as it was, with its old modification time.
// A body that is no filter list, or larger than EASYLIST_MAX_BYTES, is a
// failure.
void _download_easylist(const QString &cache_path, const QUrl &list_url = EASYLIST_URL,
                        int timeout_ms = EASYLIST_FETCH_TIMEOUT_MS);

// Refreshes the cache, then builds an engine from it; none when there is no
// cache to build from, or when the cache is no list (no ordinary file,
// larger than EASYLIST_MAX_BYTES, binary, or a web page), which sets
// `*list_unusable` when given: filtering with it would block at random.
std::unique_ptr<adblock::Engine> _load_adblock_engine(const QString &cache_path,
                                                      const QUrl &list_url = EASYLIST_URL,
                                                      int timeout_ms = EASYLIST_FETCH_TIMEOUT_MS,
                                                      bool *list_unusable = nullptr);

// Builds the engine and, when there is one, installs a request blocker that
// the profile owns, sparing the sites of `allowlist` (which must outlive
// the profile). Returns that blocker, or null when none was installed.
AdBlockInterceptor *install_adblock(QWebEngineProfile *profile, const QString &cache_path,
                                    const SiteAllowlist *allowlist = nullptr,
                                    const QUrl &list_url = EASYLIST_URL,
                                    int timeout_ms = EASYLIST_FETCH_TIMEOUT_MS,
                                    bool *list_unusable = nullptr);

// The start-up step: with the blocker switched off nothing at all happens
// (no fetch, no file access); otherwise install_adblock.
AdBlockInterceptor *prepare_adblock(bool enabled, QWebEngineProfile *profile,
                                    const QString &cache_path,
                                    const SiteAllowlist *allowlist = nullptr,
                                    const QUrl &list_url = EASYLIST_URL,
                                    int timeout_ms = EASYLIST_FETCH_TIMEOUT_MS,
                                    bool *list_unusable = nullptr);

} // namespace quorvel
