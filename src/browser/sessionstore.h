// Keeps the window's session in the data folder while the program runs, so
// a crash does not lose the tabs: saved (write, then rename) a moment after
// a change, removed at a clean exit. At start it reads what an unclean end
// left, brings the tabs back (the current one loads at once, the others
// when first shown) or, after a crash loop, offers them in a bar. Private
// tabs are never written.
#pragma once

#include "core/datalocations.h"

#include "core/sessionrecord.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace quorvel {

class Browser;

// What the run before left behind.
struct PreviousSession
{
    std::optional<SessionRecord> record; // only one worth restoring
    QString set_aside_path;              // a damaged file was moved here
    bool crash_loop() const { return record && !record->settled; }
};

// The session file in the data folder of `locations`.
QString session_path(const DataLocations &locations);
// Reads (and, when damaged, sets aside) the file at `path`.
PreviousSession read_previous_session(const QString &path);

class SessionStore final : public QObject
{
    Q_OBJECT
public:
    // Time from a change to its save.
    static constexpr int SAVE_DELAY_MS = 1000;

    // `window` outlives this.
    SessionStore(Browser *window, const QString &path, QObject *parent = nullptr);

    // Restores or offers `previous`, then keeps the file from now on.
    void begin(const PreviousSession &previous);
    // A clean end: no more saves, and the file goes.
    void end_cleanly();

    // What would be written now.
    SessionRecord snapshot() const;
    void save_now();

private:
    void _schedule_save();
    void _restore(const SessionRecord &record);
    void _offer(const SessionRecord &record);

    Browser *const _window;
    const QString _path;
    QTimer _save_timer;
    // Once it fires, the run is past its first seconds.
    QTimer _settle_timer;
    bool _settled = false;
    // While a restore is offered the file keeps the offered session, so a
    // crash before the answer offers it again.
    bool _holding = false;
    bool _ended = false;
};

} // namespace quorvel
