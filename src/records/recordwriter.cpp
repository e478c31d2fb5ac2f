/*
 * Runs queued file changes and writes on one worker thread, which the first enqueue starts. One
 * mutex guards the job deque, the running flag and path, and the stopping flag. One condition
 * variable is notified after each enqueue and each finished job, and busy, wait_for, drop,
 * wait_all and the destructor all wait on it. Jobs run in queue order, and the lock is released
 * while a job's callbacks run, so other threads can keep enqueuing meanwhile.
 */
#include "records/recordwriter.h"

#include <algorithm>

namespace quorvel {

RecordWriter::~RecordWriter()
{
    // Still-queued visits are written, not dropped: the user saw them happen.
    {
        std::unique_lock lock(_mutex);
        // Stopping is set only after the queue has drained and no job runs, so the worker's next
        // wake-up finds nothing and returns.
        _changed.wait(lock, [this] { return _queue.empty() && !_running; });
        _stopping = true;
    }
    _changed.notify_all();
    if (_thread.joinable())
        _thread.join();
}

void RecordWriter::enqueue(const QString &path, std::function<void()> change,
                           std::function<void()> write)
{
    {
        std::lock_guard lock(_mutex);
        if (!_thread.joinable())
            _thread = std::thread(&RecordWriter::_run, this);
        // Only a job still queued at the back is merged: enqueue(A,c1,w1) then enqueue(A,c2,w2)
        // gives one job running c1, c2, then w2 only; an enqueue for B in between keeps them as
        // separate jobs.
        if (!_queue.empty() && _queue.back().path == path) {
            _queue.back().changes.push_back(std::move(change));
            _queue.back().write = std::move(write);
        } else {
            Job job{path, {}, std::move(write)};
            job.changes.push_back(std::move(change));
            _queue.push_back(std::move(job));
        }
    }
    _changed.notify_all();
}

bool RecordWriter::_has_work_for(const QString &path) const
{
    if (_running && _running_path == path)
        return true;
    return std::any_of(_queue.begin(), _queue.end(),
                       [&path](const Job &job) { return job.path == path; });
}

bool RecordWriter::busy(const QString &path)
{
    std::lock_guard lock(_mutex);
    return _has_work_for(path);
}

void RecordWriter::wait_for(const QString &path)
{
    // The writer thread would otherwise wait on its own running job and never return.
    if (std::this_thread::get_id() == _thread.get_id())
        return;
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this, &path] { return !_has_work_for(path); });
}

void RecordWriter::drop(const QString &path)
{
    std::unique_lock lock(_mutex);
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(),
                                [&path](const Job &job) { return job.path == path; }),
                 _queue.end());
    if (std::this_thread::get_id() == _thread.get_id())
        return;
    // On the writer thread the running job is the caller itself, so waiting here would never end.
    _changed.wait(lock, [this, &path] { return !(_running && _running_path == path); });
}

void RecordWriter::wait_all()
{
    if (std::this_thread::get_id() == _thread.get_id())
        return;
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _queue.empty() && !_running; });
}

void RecordWriter::_run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_queue.empty())
            return; // stopping, and nothing is left to write
        Job job = std::move(_queue.front());
        _queue.pop_front();
        _running = true;
        _running_path = job.path;
        // Unlocked while the changes run, so enqueue and busy from other threads are not held up
        // by a slow change.
        lock.unlock();
        for (const auto &change : job.changes)
            change();
        lock.lock();
        // A later job for the same file will run its own write after its changes, so this write is
        // skipped: one write covers both.
        const bool more_for_path = std::any_of(
            _queue.begin(), _queue.end(), [&job](const Job &next) { return next.path == job.path; });
        if (!more_for_path) {
            lock.unlock();
            job.write();
            lock.lock();
        }
        _running = false;
        _running_path.clear();
        // Wakes every waiter to re-check its own condition, since each waits on something
        // different.
        _changed.notify_all();
    }
}

} // namespace quorvel
