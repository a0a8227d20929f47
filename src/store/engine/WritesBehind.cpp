/*
 * Hands writes from the asker's thread to a single writing thread through a queue guarded by one
 * mutex. That thread sleeps until there is work, lets the quiet pass, then runs one write at a
 * time without the lock. One condition variable serves the writer and those who wait, so every
 * change of state notifies all.
 */
#include "store/engine/WritesBehind.h"

#include "store/engine/Database.h"

#include <algorithm>

namespace jnh::store {

WritesBehind::WritesBehind(QString path, FileKey key, std::chrono::milliseconds quiet)
    : path_(std::move(path)), key_(std::move(key)), quiet_(quiet)
{
}

WritesBehind::~WritesBehind()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void WritesBehind::post(std::function<void(Database&)> write, Failed failed)
{
    {
        std::lock_guard lock(mutex_);
        lastChange_ = Clock::now();
        if (queue_.empty())
            firstChange_ = lastChange_;
        queue_.push_back({std::move(write), std::move(failed)});
        pending_.fetch_add(1, std::memory_order_release);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

// No wake-up is needed: the writer wakes at the old due time, computes the new one and sleeps on.
void WritesBehind::postpone()
{
    std::lock_guard lock(mutex_);
    lastChange_ = Clock::now();
}

// Must not be called from a write or its failure callback: that write still counts as pending, so
// the wait would never end.
void WritesBehind::wait()
{
    std::unique_lock lock(mutex_);
    ++waiters_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
    --waiters_;
}

void WritesBehind::waitForQuiet(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        if (stopping_ || waiters_ > 0)
            return;
        // With 100 ms of quiet and a change every 50 ms, the first limit keeps moving, and the
        // second starts the write 1000 ms after the first change.
        const Clock::time_point due = std::min(lastChange_ + quiet_, firstChange_ + kLongestDelayInQuiets * quiet_);
        if (Clock::now() >= due)
            return;
        changed_.wait_until(lock, due);
    }
}

void WritesBehind::run()
{
    // The connection lives and dies on this thread.
    std::unique_ptr<Database> connection;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            break; // stopping, with everything written
        waitForQuiet(lock);
        Write write = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        runOne(connection, write);
        lock.lock();
        // Counted down only after the write has run, so wait() covers the running write as well as
        // the queued ones.
        pending_.fetch_sub(1, std::memory_order_release);
        changed_.notify_all();
    }
}

void WritesBehind::runOne(std::unique_ptr<Database>& connection, Write& write)
{
    QString why;
    try {
        // If opening throws, the connection stays null and the next write tries again.
        if (!connection)
            connection = std::make_unique<Database>(path_, key_);
        write.work(*connection);
        return;
    } catch (const DbError& error) {
        why = error.message();
    } catch (const std::exception& error) {
        why = QString::fromUtf8(error.what());
    }
    if (write.failed)
        write.failed(why);
}

} // namespace jnh::store
