#include "browser/sessionstore.h"

#include "browser/addressinput.h"
#include "browser/browser.h"
#include "browser/browsertab.h"
#include "browser/restorebar.h"
#include "browser/tabwidget.h"
#include "core/datalocations.h"
#include "core/userfiles.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>

namespace quorvel {

namespace {

// Far beyond any real session; a bigger file is not one of ours.
constexpr qint64 MAX_SESSION_FILE_BYTES = 16 * 1024 * 1024;

} // namespace

QString session_path(const DataLocations &locations)
{
    return QDir(locations.DATA_DIR).filePath(QStringLiteral("session.json"));
}

PreviousSession read_previous_session(const QString &path)
{
    using Status = UserFileRead::Status;
    PreviousSession previous;
    // As every other file of the user's: a pipe or a device in its place
    // must not hang the start (the lock and the socket are already held,
    // so later starts would hand their addresses to a window never shown).
    const UserFileRead read = read_user_file(path, MAX_SESSION_FILE_BYTES);
    std::optional<SessionRecord> record;
    switch (read.status) {
    case Status::Missing:
        return previous;
    case Status::Inaccessible:
    case Status::ReadFailed:
    case Status::NotRegular:
    case Status::TooLarge:
        break; // set aside below, so this run's saves can take the name
    case Status::Read:
        record = session_from_json(read.bytes);
        break;
    }
    if (!record) {
        previous.set_aside_path = set_aside_unreadable_file(path);
        return previous;
    }
    if (is_worth_restoring(*record))
        previous.record = record;
    return previous;
}

SessionStore::SessionStore(Browser *window, const QString &path, QObject *parent)
    : QObject(parent), _window(window), _path(path)
{
    _save_timer.setSingleShot(true);
    _save_timer.setInterval(SAVE_DELAY_MS);
    connect(&_save_timer, &QTimer::timeout, this, &SessionStore::save_now);
    // Once past its first seconds the run says so in the file: a crash
    // after that is no crash loop.
    _settle_timer.setSingleShot(true);
    _settle_timer.setInterval(SESSION_SETTLE_SECONDS * 1000);
    connect(&_settle_timer, &QTimer::timeout, this, [this] {
        _settled = true;
        save_now();
    });
    connect(window, &Browser::session_changed, this, &SessionStore::_schedule_save);
}

void SessionStore::begin(const PreviousSession &previous)
{
    if (!previous.set_aside_path.isEmpty()) {
        _window->statusBar()->showMessage(
            QStringLiteral("The session file could not be read. It was kept as %1.")
                .arg(QDir::toNativeSeparators(previous.set_aside_path)),
            10000);
    }
    _settle_timer.start();
    if (previous.crash_loop()) {
        _offer(*previous.record);
    } else if (previous.record) {
        _restore(*previous.record);
        // At once, before the restored page loads: should it crash the
        // program, the file must already say this run is in its first
        // seconds, or every start would restore the crash by itself.
        save_now();
    }
    // Otherwise there is nothing to keep yet (a first change saves soon
    // after), and a start spends no write and no disk sync on the file.
}

void SessionStore::end_cleanly()
{
    _ended = true;
    _save_timer.stop();
    _settle_timer.stop();
    QFile::remove(_path);
}

SessionRecord SessionStore::snapshot() const
{
    SessionRecord record;
    const TabWidget *tabs = _window->tabs();
    const int current = tabs->current_index();
    for (int index = 0; index < tabs->count(); ++index) {
        const BrowserTab *tab = tabs->tab_at(index);
        if (!tab || tab->_is_private)
            continue;
        // A private tab that is current stands for the ordinary one before it.
        if (index <= current)
            record.current = int(record.tabs.size());
        record.tabs.append({tab->address().toString(QUrl::FullyEncoded), tab->shown_title()});
    }
    for (const QUrl &address : _window->closed_ordinary_tabs())
        record.closed.append(address.toString(QUrl::FullyEncoded));
    record.settled = _settled;
    return record;
}

void SessionStore::save_now()
{
    if (_ended || _holding)
        return;
    _save_timer.stop();
    write_file_atomically(_path, session_to_json(snapshot()));
}

void SessionStore::_schedule_save()
{
    // Not restarted by later changes: a page that keeps changing its title
    // is still saved every moment, not never.
    if (!_ended && !_holding && !_save_timer.isActive())
        _save_timer.start();
}

void SessionStore::_restore(const SessionRecord &record)
{
    TabWidget *tabs = _window->tabs();
    const int first = tabs->count();
    for (const SessionTab &saved : record.tabs) {
        if (is_placeholder_address(saved.address)) {
            _window->add_tab();
            continue;
        }
        BrowserTab *tab = _window->add_tab(QUrl(), /*skip_home=*/true);
        tab->defer_load(QUrl(saved.address), saved.title);
        tabs->update_tab_title(tab, saved.title);
    }
    QList<QUrl> closed;
    for (const QString &address : record.closed)
        closed.append(QUrl(address));
    _window->set_closed_tabs(closed);
    if (record.tabs.isEmpty())
        return;
    tabs->set_current(first + record.current);
    BrowserTab *current = _window->current_view();
    current->load_deferred();
    // After the load's own progress messages, which would hide it.
    connect(current, &QWebEngineView::loadFinished, _window, [window = _window] {
        window->statusBar()->showMessage(
            QStringLiteral("The tabs of the last session were restored."), 10000);
    }, Qt::SingleShotConnection);
}

void SessionStore::_offer(const SessionRecord &record)
{
    _holding = true;
    auto *bar = new RestoreBar;
    connect(bar, &RestoreBar::restore_requested, this, [this, record] {
        _holding = false;
        _restore(record);
        save_now();
    });
    connect(bar, &RestoreBar::dismissed, this, [this] {
        _holding = false;
        save_now();
    });
    _window->show_bar(bar);
}

} // namespace quorvel
