// The background thread that writes a profile's record files, so that a
// visit never waits for a whole history to be serialised and synced to
// disk. Work for a file runs in the order it was queued; changes queued
// while an earlier write is under way are applied together and written
// once. Everything queued is written before the writer goes away.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

class RecordWriter final
{
public:
    RecordWriter() = default;
    // Writes everything still queued first.
    ~RecordWriter();
    RecordWriter(const RecordWriter &) = delete;
    RecordWriter &operator=(const RecordWriter &) = delete;

    // Runs `change` on the writer thread after everything queued before it;
    // once no later change for `path` is waiting, runs that change's `write`.
    void enqueue(const QString &path, std::function<void()> change, std::function<void()> write);

    // True while anything for `path` is queued or running.
    bool busy(const QString &path);
    // Returns once nothing for `path` is queued or running. A no-op on the
    // writer thread itself, whose own write is what a caller there waits on.
    void wait_for(const QString &path);
    // Drops what is queued for `path` and waits for what is running.
    void drop(const QString &path);
    // Returns once everything queued has been written.
    void wait_all();

    // Drops `garbage` on the writer thread: freeing a long history record by
    // record costs about as much as reading it, and the GUI thread is not
    // to wait for either.
    template <typename T>
    void discard(T garbage)
    {
        if (std::this_thread::get_id() == _thread.get_id())
            return; // here already (maybe inside a job): dropped on return
        auto held = std::make_shared<T>(std::move(garbage));
        enqueue(QString(), [held = std::move(held)]() mutable { held.reset(); }, [] {});
    }

private:
    struct Job
    {
        QString path;
        // Changes queued one after another for the same file wait as one
        // job, so the queue stays short however fast they come.
        std::vector<std::function<void()>> changes;
        std::function<void()> write;
    };

    void _run();
    bool _has_work_for(const QString &path) const;

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Job> _queue;
    QString _running_path;
    bool _running = false;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace quorvel
