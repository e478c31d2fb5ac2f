/*
 * Loads and saves one profile's JSON record lists under one recursive mutex shared by the GUI
 * thread and the writer thread. load reads through read_user_file and parse_record_file. A missing
 * file or a JSON array clears the path's block. Any other content is moved aside, and if it cannot
 * be moved the path is blocked. save refuses blocked or stopped paths and marks the path as saving
 * while it writes outside the lock. It then wakes stop_saving, which waits until none of its paths
 * is being saved.
 */
#include "core/recordfiles.h"

#include "core/fileproblems.h"
#include "core/userfiles.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace quorvel {

using nlohmann::ordered_json;

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Each path is reported once: it stays in _blocked, so later failed loads keep quiet until a load
// clears it.
void RecordFiles::_block(const QString &path)
{
    std::lock_guard lock(_mutex);
    if (_blocked.contains(path))
        return; // told already
    _blocked.insert(path);
    _problems.report(
        QStringLiteral("Could not read %1; it is left as it is and changes are not saved.")
            .arg(shown(path)));
}

RecordList RecordFiles::load(const QString &path)
{
    std::lock_guard lock(_mutex);
    using Status = UserFileRead::Status;
    const UserFileRead read = read_user_file(path, MAX_RECORD_FILE_BYTES);
    if (read.status == Status::Missing) {
        _blocked.remove(path);
        return {};
    }
    if (read.status == Status::Inaccessible || read.status == Status::ReadFailed) {
        // Perhaps only for the moment (a lock, a permission): keep the file
        // where it is and leave it alone.
        _block(path);
        return {};
    }

    // A pipe, a device or a runaway file is set aside like damaged text.
    std::optional<ordered_json> parsed;
    if (read.status == Status::Read)
        parsed = parse_record_file(read.bytes);
    if (parsed && parsed->is_array()) {
        _blocked.remove(path);
        RecordList records;
        records.reserve(parsed->size());
        for (auto &record : *parsed)
            records.push_back(std::move(record));
        return records;
    }

    // An empty result means the move failed, so the original must stay untouched and saves to it
    // stay refused.
    const QString aside = set_aside_unreadable_file(path);
    if (aside.isEmpty()) {
        _block(path);
        return {};
    }
    _blocked.remove(path);
    _problems.report(QStringLiteral("Could not read %1; it was kept as %2 and a new one is started.")
                         .arg(shown(path), shown(aside)));
    return {};
}

bool RecordFiles::save(const QString &path, const RecordList &records)
{
    {
        std::lock_guard lock(_mutex);
        if (_blocked.contains(path) || _stopped.contains(path))
            return false;
        _saving.insert(path);
    }
    // Written outside the lock, so a long write does not hold up the other thread; _saving is what
    // lets stop_saving wait for it.
    const bool written = write_file_atomically(path, serialize_records(records, platform_line_end()));
    {
        std::lock_guard lock(_mutex);
        _saving.remove(path);
    }
    // Notified after the path leaves _saving, so a waiting stop_saving sees it gone. A stopped
    // path returned earlier without a report.
    _save_ended.notify_all();
    if (!written)
        _problems.report(QStringLiteral("Could not save %1.").arg(shown(path)));
    return written;
}

bool RecordFiles::blocked(const QString &path) const
{
    std::lock_guard lock(_mutex);
    return _blocked.contains(path);
}

void RecordFiles::stop_saving(const QStringList &paths)
{
    std::unique_lock lock(_mutex);
    for (const QString &path : paths)
        _stopped.insert(path);
    // condition_variable_any accepts the recursive mutex. The wait releases it so save can take it
    // again to clear _saving.
    _save_ended.wait(lock, [this, &paths] {
        return std::none_of(paths.begin(), paths.end(),
                            [this](const QString &path) { return _saving.contains(path); });
    });
}

} // namespace quorvel
