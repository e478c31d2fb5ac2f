#include "records/recordstore.h"

#include "core/datalocations.h"
#include "records/recordfileevents.h"
#include "records/recordwriter.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include <mutex>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

namespace quorvel {

using nlohmann::ordered_json;

namespace {

// What tells one version of a file from another without reading it.
struct FileSignature
{
    bool exists = false;
    qint64 size = 0;
    qint64 modified_ns = 0;
    quint64 inode = 0;

    bool operator==(const FileSignature &other) const
    {
        return exists == other.exists && size == other.size && modified_ns == other.modified_ns
            && inode == other.inode;
    }
    bool operator!=(const FileSignature &other) const { return !(*this == other); }

    static FileSignature of(const QString &path)
    {
        FileSignature signature;
#if defined(Q_OS_UNIX)
        struct stat info{};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return signature;
        signature.exists = true;
        signature.size = info.st_size;
        signature.modified_ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        signature.inode = info.st_ino;
#else
        const QFileInfo info(path);
        if (!info.exists())
            return signature;
        signature.exists = true;
        signature.size = info.size();
        signature.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
        return signature;
    }
};

// The url as a panel row shows it: a record without a "url" string is
// shown, and deleted, under the empty address.
bool shown_under(const ordered_json &record, const std::string &url)
{
    if (!record.is_object())
        return false;
    const auto it = record.find("url");
    if (it == record.end() || !it->is_string())
        return url.empty();
    return it->get_ref<const std::string &>() == url;
}

const std::string &shown_url(const ordered_json &record)
{
    static const std::string none;
    const auto it = record.find("url");
    return it != record.end() && it->is_string() ? it->get_ref<const std::string &>() : none;
}

// The last owner of an index may be a panel or the URL bar on the GUI
// thread; freeing a long history's index takes about as long as making it,
// so that too happens on the writer thread.
std::shared_ptr<HistoryIndex> new_index(const RecordList &records = {})
{
    return std::shared_ptr<HistoryIndex>(new HistoryIndex(records), [](HistoryIndex *index) {
        RecordWriter::instance().discard(std::unique_ptr<HistoryIndex>(index));
    });
}

void remove_shown_under(RecordList &records, const std::string &url)
{
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&url](const ordered_json &record) {
                                     return shown_under(record, url);
                                 }),
                  records.end());
}

} // namespace

// Shared between the GUI thread and the writer thread.
struct RecordStore::FileState
{
    std::mutex mutex;
    FileSignature written;
    bool last_write_ok = true;
    // A write failed: the copies hold changes the file does not, so they
    // are read from the file again rather than written later behind the
    // user's back (who was told the change was not saved).
    bool copies_ahead = false;
};

// What the writer thread read; the GUI thread looks at it only once the
// writer has nothing queued for the file, which orders the two.
struct RecordStore::BackgroundRead
{
    bool done = false;
    bool blocked = false;
    FileSignature signature;
    RecordList records;
    std::shared_ptr<RecordList> written_copy;
    std::shared_ptr<HistoryIndex> index;
};

RecordStore &RecordStore::at(const QString &path)
{
    // Stores are never destroyed: the writer may still hold their copies
    // while the program ends.
    static QHash<QString, RecordStore *> stores;
    RecordStore *&store = stores[path];
    if (!store)
        store = new RecordStore(path);
    return *store;
}

RecordStore &RecordStore::history()
{
    return at(data_locations().HISTORY_PATH);
}

RecordStore &RecordStore::bookmarks()
{
    return at(data_locations().BOOKMARKS_PATH);
}

RecordStore::RecordStore(const QString &path) : _path(path), _state(std::make_shared<FileState>())
{
}

void RecordStore::preload()
{
    if (_loaded || _reading)
        return;
    _start_read();
}

void RecordStore::read_in_background(QObject *receiver, IndexReady ready)
{
    // One wait per receiver: asking again while the read is under way
    // (another keystroke, the panel opened twice) only renews it.
    const auto waiting = std::find_if(_waiting.begin(), _waiting.end(),
                                      [receiver](const auto &wait) { return wait.first == receiver; });
    if (waiting != _waiting.end())
        waiting->second = std::move(ready);
    else
        _waiting.emplace_back(receiver, std::move(ready));
    if (!_reading)
        _start_read();
}

void RecordStore::_start_read()
{
    // Made here, so that it belongs to this thread when the read reports
    // trouble, or its end, from the other.
    RecordFileEvents *events = RecordFileEvents::instance();
    auto read = std::make_shared<BackgroundRead>();
    _reading = read;
    const QString path = _path;
    RecordWriter::instance().enqueue(
        path,
        [this, read, path, events] {
            read->signature = FileSignature::of(path);
            read->records = load_record_file(path);
            read->blocked = record_file_blocked(path);
            if (!read->blocked) {
                read->written_copy = std::make_shared<RecordList>(read->records);
                read->index = new_index(read->records);
            }
            read->done = true;
            // Stores live as long as the program, so `this` is still there.
            QMetaObject::invokeMethod(
                events, [this, read] { _read_arrived(read); }, Qt::QueuedConnection);
        },
        [] {});
}

bool RecordStore::_adopt_read()
{
    const std::shared_ptr<BackgroundRead> read = std::move(_reading);
    RecordWriter::instance().wait_for(_path);
    // A read that was dropped, met trouble, or is older than the file is
    // not trusted: the file is read again.
    if (!read->done || read->blocked || FileSignature::of(_path) != read->signature)
        return false;
    RecordWriter::instance().discard(std::make_pair(std::move(_records), std::move(_written_copy)));
    _records = std::move(read->records);
    _removed_before.clear();
    _index = std::move(read->index);
    ++_reloads;
    _loaded = true;
    _written_copy = std::move(read->written_copy);
    std::lock_guard lock(_state->mutex);
    _state->written = read->signature;
    _state->copies_ahead = false;
    return true;
}

void RecordStore::_read_arrived(const std::shared_ptr<BackgroundRead> &read)
{
    if (_reading && _reading != read)
        return; // a later read is under way and says so when it is done
    if (_reading)
        _adopt_read();
    if (_waiting.empty())
        return;
    std::shared_ptr<const HistoryIndex> index = index_at_hand();
    if (!index && read->blocked)
        index = new_index();
    if (!index) {
        _start_read(); // the file changed again while it was read
        return;
    }
    _hand_out(index);
}

void RecordStore::_hand_out(const std::shared_ptr<const HistoryIndex> &index)
{
    for (auto &[receiver, ready] : std::exchange(_waiting, {})) {
        if (receiver)
            ready(index);
    }
}

bool RecordStore::_in_step_with_file()
{
    if (!_loaded)
        return false;
    // While a write is queued, the file is older than this copy by design.
    if (RecordWriter::instance().busy(_path))
        return true;
    const FileSignature now = FileSignature::of(_path);
    std::lock_guard lock(_state->mutex);
    return now == _state->written && !_state->copies_ahead;
}

void RecordStore::_refresh()
{
    if (_reading && _adopt_read())
        return;
    if (_in_step_with_file())
        return;
    _records = load_record_file(_path);
    _removed_before.clear();
    _index.reset();
    ++_reloads;
    // A file that is there but could not be read is read again next time,
    // as it was before this copy existed: it may become readable.
    _loaded = !record_file_blocked(_path);
    if (!_loaded)
        _records.clear();
    _written_copy = std::make_shared<RecordList>(_records);
    std::lock_guard lock(_state->mutex);
    _state->written = FileSignature::of(_path);
    _state->copies_ahead = false;
}

const RecordList &RecordStore::records()
{
    _refresh();
    _apply_removals();
    return _records;
}

void RecordStore::_apply_removals()
{
    if (_removed_before.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t place = 0; place < _records.size(); ++place) {
        const ordered_json &record = _records[place];
        if (record.is_object()) {
            const auto removed = _removed_before.find(shown_url(record));
            if (removed != _removed_before.end() && place < removed->second)
                continue;
        }
        if (kept != place)
            _records[kept] = std::move(_records[place]);
        ++kept;
    }
    _records.resize(kept);
    _removed_before.clear();
    ++_reloads;
}

std::shared_ptr<const HistoryIndex> RecordStore::index()
{
    _refresh();
    if (!_index) {
        _apply_removals();
        _index = new_index(_records);
    }
    return _index;
}

std::shared_ptr<const HistoryIndex> RecordStore::index_at_hand()
{
    if (_reading) {
        if (RecordWriter::instance().busy(_path))
            return nullptr;
        _adopt_read();
    }
    if (!_index || !_in_step_with_file())
        return nullptr;
    return _index;
}

void RecordStore::_queue_write(std::function<void(RecordList &)> change)
{
    std::shared_ptr<RecordList> copy = _written_copy;
    std::shared_ptr<FileState> state = _state;
    const QString path = _path;
    RecordWriter::instance().enqueue(
        path, [copy, change] { change(*copy); },
        [copy, state, path] {
            const bool written = save_record_file(path, *copy);
            std::lock_guard lock(state->mutex);
            state->last_write_ok = written;
            if (written)
                state->written = FileSignature::of(path);
            else
                state->copies_ahead = true;
        });
}

bool RecordStore::append(ordered_json record)
{
    _refresh();
    if (!_loaded)
        return false;
    _records.push_back(record);
    if (_index)
        _index->append(record);
    _queue_write([record = std::move(record)](RecordList &copy) { copy.push_back(record); });
    return true;
}

bool RecordStore::remove_url(const QString &url)
{
    _refresh();
    if (!_loaded)
        return false;
    const std::string text = url.toStdString();
    _removed_before[text] = _records.size();
    if (_index)
        _index->remove_url(text);
    _queue_write([text](RecordList &copy) { remove_shown_under(copy, text); });
    return true;
}

bool RecordStore::replace(const RecordList &records)
{
    _reading.reset();
    // The whole new list supersedes whatever changes are still queued.
    RecordWriter::instance().drop(_path);
    const bool written = save_record_file(_path, records);
    if (!written) {
        _loaded = false; // read the file again, whatever it now holds
        _removed_before.clear();
        _index.reset();
        ++_reloads;
        if (!_waiting.empty())
            _start_read();
        return false;
    }
    _records = records;
    _removed_before.clear();
    // An index in use or waited for is made at once: the whole list was
    // just written out here anyway.
    if (_index || !_waiting.empty())
        _index = new_index(_records);
    ++_reloads;
    _written_copy = std::make_shared<RecordList>(_records);
    _loaded = true;
    {
        std::lock_guard lock(_state->mutex);
        _state->written = FileSignature::of(_path);
        _state->last_write_ok = true;
        _state->copies_ahead = false;
    }
    // Whoever waited for the read dropped above gets this list instead.
    _hand_out(_index);
    return true;
}

bool RecordStore::wait_written()
{
    RecordWriter::instance().wait_for(_path);
    std::lock_guard lock(_state->mutex);
    return _state->last_write_ok;
}

// The file-level functions every caller has always used, now answered from
// the stores.

RecordList _load_history()
{
    return RecordStore::history().records();
}

bool _save_history(const RecordList &entries)
{
    return RecordStore::history().replace(entries);
}

namespace {

ordered_json history_entry(const QString &url, const QString &title)
{
    ordered_json entry = ordered_json::object();
    entry["url"] = url.toStdString();
    entry["title"] = title.toStdString();
    entry["time"] = current_record_time().toStdString();
    return entry;
}

} // namespace

bool queue_history_entry(const QString &url, const QString &title)
{
    return RecordStore::history().append(history_entry(url, title));
}

// Waits for the write, so that what it returns is true.
bool _add_history_entry(const QString &url, const QString &title)
{
    RecordStore &store = RecordStore::history();
    return store.append(history_entry(url, title)) && store.wait_written();
}

RecordList _load_bookmarks()
{
    return RecordStore::bookmarks().records();
}

bool _save_bookmarks(const RecordList &bookmarks)
{
    return RecordStore::bookmarks().replace(bookmarks);
}

bool _add_bookmark(const QString &url, const QString &title)
{
    RecordStore &store = RecordStore::bookmarks();
    for (const auto &bookmark : store.records()) {
        if (record_has_url(bookmark, url))
            return true; // already there: the file is not even rewritten
    }
    ordered_json bookmark = ordered_json::object();
    bookmark["url"] = url.toStdString();
    bookmark["title"] = title.toStdString();
    return store.append(std::move(bookmark)) && store.wait_written();
}

} // namespace quorvel
