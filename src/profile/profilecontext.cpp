#include "profile/profilecontext.h"

#include "blocker/adblockinterceptor.h"
#include "blocker/siteallowlist.h"
#include "downloads/downloadmanager.h"

namespace quorvel {

ProfileContext::ProfileContext(const DataLocations &locations)
    : _locations(locations), _record_files(_file_problems), _reset(_locations, _record_files),
      _history(_locations.HISTORY_PATH, _writer, _record_files),
      _bookmarks(_locations.BOOKMARKS_PATH, _writer, _record_files), _logo(_locations.LOGO_PATH)
{
}

ProfileContext::~ProfileContext()
{
    // Still-queued visits are written, not dropped: the user saw them
    // happen. The stores' background work refers to them, so it ends first.
    _writer.wait_all();
}

SiteAllowlist &ProfileContext::ad_allowlist()
{
    if (!_ad_allowlist)
        _ad_allowlist = std::make_unique<SiteAllowlist>(_locations.ADBLOCK_ALLOWLIST_PATH, _record_files);
    return *_ad_allowlist;
}

AdBlockInterceptor *ProfileContext::ad_blocker() const
{
    return _ad_blocker;
}

void ProfileContext::set_ad_blocker(AdBlockInterceptor *blocker)
{
    _ad_blocker = blocker;
}

DownloadManager *ProfileContext::downloads() const
{
    return _downloads;
}

void ProfileContext::set_downloads(DownloadManager *downloads)
{
    _downloads = downloads;
}

} // namespace quorvel
