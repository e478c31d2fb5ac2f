// What one running profile shares, made once by start-up and handed down:
// where its files are, the history and bookmark stores with the thread that
// writes them and the channel their problems are told through, the search
// logo, the ad blocker and its sites allowed ads, the downloads, and the
// profile's reset. A class takes the piece it uses from here as a
// constructor argument; nothing finds these on its own.
//
// The context outlives every window and tab of its profile, and the web
// engine too: start-up makes it before the application object, so that the
// last visits are written and a reset profile's folders removed once the
// engine has shut down.
#pragma once

#include "core/datalocations.h"
#include "core/fileproblems.h"
#include "core/recordfiles.h"
#include "records/recordstore.h"
#include "records/recordwriter.h"
#include "search/searchlogo.h"
#include "settings/profilereset.h"

#include <QPointer>

#include <memory>

namespace quorvel {

class AdBlockInterceptor;
class DownloadManager;
class SiteAllowlist;

class ProfileContext final
{
public:
    // Reads nothing yet: each file is read when it is first needed.
    explicit ProfileContext(const DataLocations &locations);
    ~ProfileContext();
    ProfileContext(const ProfileContext &) = delete;
    ProfileContext &operator=(const ProfileContext &) = delete;

    const DataLocations &locations() const { return _locations; }
    FileProblems &file_problems() { return _file_problems; }
    RecordFiles &record_files() { return _record_files; }
    RecordWriter &record_writer() { return _writer; }
    RecordStore &history() { return _history; }
    RecordStore &bookmarks() { return _bookmarks; }
    SearchLogo &logo() { return _logo; }
    ProfileReset &profile_reset() { return _reset; }

    // Per-site state. The sites allowed ads, read when first asked for
    // (when the ad blocker is installed).
    SiteAllowlist &ad_allowlist();

    // What start-up installs in the named web profile (which owns them);
    // null until then, and for good when the ad blocker is off.
    AdBlockInterceptor *ad_blocker() const;
    void set_ad_blocker(AdBlockInterceptor *blocker);
    DownloadManager *downloads() const;
    void set_downloads(DownloadManager *downloads);

private:
    const DataLocations _locations;
    FileProblems _file_problems;
    RecordFiles _record_files;
    ProfileReset _reset;
    // Before the stores: they queue work on it until they are gone.
    RecordWriter _writer;
    RecordStore _history;
    RecordStore _bookmarks;
    SearchLogo _logo;
    std::unique_ptr<SiteAllowlist> _ad_allowlist;
    QPointer<AdBlockInterceptor> _ad_blocker;
    QPointer<DownloadManager> _downloads;
};

} // namespace quorvel
