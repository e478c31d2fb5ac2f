// The records of one file (history or bookmarks) held in memory, so that a
// visit or a deleted address costs the GUI thread no parse and no
// serialisation of the whole file. The copy is trusted only while the file
// on disk is the one this process wrote or read last (same size,
// modification time and inode); anything else, such as the user editing the
// file while the browser runs, makes the next access read it afresh.
//
// Appending and removing write in the background through RecordWriter, with
// the same bytes and the same write-then-rename as a whole save; replace()
// saves at once and says whether it worked.
#pragma once

#include "records/recordfiles.h"

#include <QString>

#include <memory>

namespace quorvel {

class RecordStore final
{
public:
    // The store of the file at `path`, made on first use. Lives until the
    // program ends; only the GUI thread uses stores.
    static RecordStore &at(const QString &path);
    static RecordStore &history();
    static RecordStore &bookmarks();

    // The records as the file now holds them (or will, once queued writes
    // land). Empty for a missing or unreadable file.
    const RecordList &records();

    // Both return false when the file could not be read, so nothing was
    // changed; the write itself happens later, in the background.
    bool append(nlohmann::ordered_json record);
    // Removes every record that a panel row shows under `url`.
    bool remove_url(const QString &url);

    // Saves `records` as the whole file before returning; false when it was
    // not written.
    bool replace(const RecordList &records);

    // How many times the list has changed other than by records appended
    // at its end, so that an index of it knows when to start over.
    quint64 reloads() const { return _reloads; }

    // Waits until everything queued for this file is on disk and says
    // whether the last write worked.
    bool wait_written();

    struct FileState;

private:
    explicit RecordStore(const QString &path);
    void _refresh();
    void _queue_write(std::function<void(RecordList &)> change);

    QString _path;
    RecordList _records;
    bool _loaded = false;
    quint64 _reloads = 0;
    // The writer thread's own copy of the records, changed in the same order
    // as _records; a new one after every read or whole save.
    std::shared_ptr<RecordList> _written_copy;
    std::shared_ptr<FileState> _state;
};

// A visit as the history file keeps it, stamped now, appended in the
// background: what the window does on every address change.
bool queue_history_entry(const QString &url, const QString &title);

} // namespace quorvel
