// The records of one file (history or bookmarks) held in memory, so that a
// visit or a deleted address costs the GUI thread no parse and no
// serialisation of the whole file. The copy is trusted only while the file
// on disk is the one this process wrote or read last (same size,
// modification time and inode); anything else, such as the user editing the
// file while the browser runs, makes the next access read it afresh.
//
// Appending and removing write in the background through RecordWriter, with
// the same bytes and the same write-then-rename as a whole save; replace()
// saves at once and says whether it worked. Reading a whole file and
// indexing it can happen there too (preload, read_in_background), so that a
// long history is never parsed while the window waits for it.
#pragma once

#include "core/recordlist.h"
#include "records/historyindex.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel {

class RecordFiles;
class RecordWriter;

class RecordStore final
{
public:
    // The store of the file at `path`, read and saved through `files`,
    // written in the background by `writer`. Made and used on the GUI
    // thread only; both must outlive it, and the writer must have finished
    // what it was given for this store (RecordWriter::wait_all) before the
    // store goes away.
    RecordStore(const QString &path, RecordWriter &writer, RecordFiles &files);
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    const QString &path() const { return _path; }

    // The records as the file now holds them (or will, once queued writes
    // land). Empty for a missing or unreadable file.
    const RecordList &records();

    // Both return false when the file could not be read, so nothing was
    // changed; the write itself happens later, in the background.
    bool append(nlohmann::ordered_json record);
    // Removes every record that a panel row shows under `url`. The list
    // itself is walked only when it is next asked for (records()): the
    // index and the writer's copy take the change at once.
    bool remove_url(const QString &url);

    // The records by address (see HistoryIndex), made on first use and from
    // then on kept up to date with every change made here. A list read
    // afresh gets a new index; whoever still holds the old one keeps a
    // snapshot of the list as it was.
    std::shared_ptr<const HistoryIndex> index();

    // The index when it is there without reading the file: null before the
    // file was first read, while a read is under way, and once another
    // program changed the file or a save failed (the copy in memory is then
    // no longer the file's).
    std::shared_ptr<const HistoryIndex> index_at_hand();

    // Reads the file and makes its index on the writer thread, as preload()
    // does, and hands that index to `ready` on the GUI thread, unless
    // `receiver` is gone by then; a receiver that asks again while the read
    // is under way is answered once, by its latest `ready`. A file that
    // could not be read gives an empty index, as index() does.
    using IndexReady = std::function<void(std::shared_ptr<const HistoryIndex>)>;
    void read_in_background(QObject *receiver, IndexReady ready);

    // Saves `records` as the whole file before returning; false when it was
    // not written.
    bool replace(const RecordList &records);

    // How many times the list has changed other than by records appended
    // at its end, so that an index of it knows when to start over.
    quint64 reloads() const { return _reloads; }

    // Reads the file and makes its index on the writer thread, so that the
    // first visit, the first opening of the panel and the first keystroke
    // in the URL bar find them ready. Anything that needs the records
    // (rather than index_at_hand) before then waits for the read, as it
    // would have read the file itself; a file changed since the read is
    // read again.
    void preload();

    // Waits until everything queued for this file is on disk and says
    // whether the last write worked.
    bool wait_written();

    struct FileState;
    struct BackgroundRead;

private:
    void _refresh();
    RecordList _load();
    bool _in_step_with_file();
    void _start_read();
    bool _adopt_read();
    void _read_arrived(const std::shared_ptr<BackgroundRead> &read);
    void _hand_out(const std::shared_ptr<const HistoryIndex> &index);
    void _queue_write(std::function<void(RecordList &)> change);
    void _apply_removals();

    const QString _path;
    RecordWriter &_writer;
    RecordFiles &_files;
    // Where a background read reports its end: the store's own, so that a
    // report still on its way when the store goes is dropped with it.
    QObject _gui_thread;
    RecordList _records;
    bool _loaded = false;
    quint64 _reloads = 0;
    // Addresses deleted but still in _records: each removes the records
    // before the place it holds (later ones are visits made since).
    std::unordered_map<std::string, std::size_t> _removed_before;
    std::shared_ptr<HistoryIndex> _index;
    // The read under way on the writer thread, if any, and who waits for
    // its index.
    std::shared_ptr<BackgroundRead> _reading;
    std::vector<std::pair<QPointer<QObject>, IndexReady>> _waiting;
    // The writer thread's own copy of the records, changed in the same order
    // as _records; a new one after every read or whole save.
    std::shared_ptr<RecordList> _written_copy;
    std::shared_ptr<FileState> _state;
};

// A visit as the history file keeps it, stamped now, appended in the
// background: what the window does on every address change.
bool queue_history_entry(RecordStore &history, const QString &url, const QString &title);

// The whole history replaced (by an empty list, when the user clears it);
// false when the file was not written (the user has been told why).
bool _save_history(RecordStore &history, const RecordList &entries);

// The bookmark file's operations the page menu and the panel use. The
// saving ones return false when the file was not written; _add_bookmark
// returns true when the address is already there (the file is not even
// rewritten) and waits for the write, so that what it says is true.
RecordList _load_bookmarks(RecordStore &bookmarks);
bool _save_bookmarks(RecordStore &bookmarks, const RecordList &records);
bool _add_bookmark(RecordStore &bookmarks, const QString &url, const QString &title);

} // namespace quorvel
