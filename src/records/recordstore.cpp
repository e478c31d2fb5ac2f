#include "records/recordstore.h"

#include "core/recordfiles.h"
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
std::shared_ptr<HistoryIndex> new_index(RecordWriter &writer, const RecordList &records = {})
{
    return std::shared_ptr<HistoryIndex>(new HistoryIndex(records), [&writer](HistoryIndex *index) {
        writer.discard(std::unique_ptr<HistoryIndex>(index));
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

RecordStore::RecordStore(const QString &path, RecordWriter &writer, RecordFiles &files)
    : _path(path), _writer(writer), _files(files), _state(std::make_shared<FileState>())
{
}

RecordStore::~RecordStore() = default;

RecordList RecordStore::_load()
{
    // What this process has queued for the file is part of it.
    _writer.wait_for(_path);
    return _files.load(_path);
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
    auto read = std::make_shared<BackgroundRead>();
    _reading = read;
    const QString path = _path;
    RecordWriter &writer = _writer;
    RecordFiles &files = _files;
    _writer.enqueue(
        path,
        [this, read, path, &writer, &files] {
            read->signature = FileSignature::of(path);
            read->records = files.load(path);
            read->blocked = files.blocked(path);
            if (!read->blocked) {
                read->written_copy = std::make_shared<RecordList>(read->records);
                read->index = new_index(writer, read->records);
            }
            read->done = true;
            // Delivered only while the store is there: the report dies
            // with _gui_thread.
            QMetaObject::invokeMethod(
                &_gui_thread, [this, read] { _read_arrived(read); }, Qt::QueuedConnection);
        },
        [] {});
}

bool RecordStore::_adopt_read()
{
    const std::shared_ptr<BackgroundRead> read = std::move(_reading);
    _writer.wait_for(_path);
    // A read that was dropped, met trouble, or is older than the file is
    // not trusted: the file is read again.
    if (!read->done || read->blocked || FileSignature::of(_path) != read->signature)
        return false;
    _writer.discard(std::make_pair(std::move(_records), std::move(_written_copy)));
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
        index = new_index(_writer);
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
    if (_writer.busy(_path))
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
    _records = _load();
    _removed_before.clear();
    _index.reset();
    ++_reloads;
    // A file that is there but could not be read is read again next time,
    // as it was before this copy existed: it may become readable.
    _loaded = !_files.blocked(_path);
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
        _index = new_index(_writer, _records);
    }
    return _index;
}

std::shared_ptr<const HistoryIndex> RecordStore::index_at_hand()
{
    if (_reading) {
        if (_writer.busy(_path))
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
    RecordFiles &files = _files;
    _writer.enqueue(
        path, [copy, change] { change(*copy); },
        [copy, state, path, &files] {
            const bool written = files.save(path, *copy);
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
    _writer.drop(_path);
    const bool written = _files.save(_path, records);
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
        _index = new_index(_writer, _records);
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
    _writer.wait_for(_path);
    std::lock_guard lock(_state->mutex);
    return _state->last_write_ok;
}

bool _save_history(RecordStore &history, const RecordList &entries)
{
    return history.replace(entries);
}

bool queue_history_entry(RecordStore &history, const QString &url, const QString &title)
{
    ordered_json entry = ordered_json::object();
    entry["url"] = url.toStdString();
    entry["title"] = title.toStdString();
    entry["time"] = current_record_time().toStdString();
    return history.append(std::move(entry));
}

RecordList _load_bookmarks(RecordStore &bookmarks)
{
    return bookmarks.records();
}

bool _save_bookmarks(RecordStore &bookmarks, const RecordList &records)
{
    return bookmarks.replace(records);
}

bool _add_bookmark(RecordStore &bookmarks, const QString &url, const QString &title)
{
    for (const auto &bookmark : bookmarks.records()) {
        if (record_has_url(bookmark, url))
            return true;
    }
    ordered_json bookmark = ordered_json::object();
    bookmark["url"] = url.toStdString();
    bookmark["title"] = title.toStdString();
    return bookmarks.append(std::move(bookmark)) && bookmarks.wait_written();
}

} // namespace quorvel
