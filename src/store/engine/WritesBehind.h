#pragma once

#include "store/engine/FileKey.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace jnh::store {

class Database;

// Writes that may follow the one who asked for them: run one after another, in the order given, on a
// thread and a connection to the file of their own, so the asker need not wait for the disk. The
// connection opens at the first write; wait() returns once every write handed over has run.
//
// The writes start once the asker has been quiet for a moment: a burst of changes that a later one
// replaces (searches typed one after another) then costs the disk one write instead of one each, and
// leaves the cores to the asker meanwhile. Whoever waits, and closing, starts them at once.
class WritesBehind {
public:
    // Called on the writing thread with the text of what a write threw; the write changed nothing.
    using Failed = std::function<void(const QString& why)>;
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kQuiet{100};
    // Changes that keep coming are still written every so many quiet spans.
    static constexpr int kLongestDelayInQuiets = 10;

    WritesBehind(QString path, FileKey key, std::chrono::milliseconds quiet = kQuiet);
    ~WritesBehind(); // waits for what was handed over
    WritesBehind(const WritesBehind&) = delete;
    WritesBehind& operator=(const WritesBehind&) = delete;

    void post(std::function<void(Database&)> write, Failed failed);
    // The asker changed what a write still waiting will write: the quiet starts again.
    void postpone();
    // Cheap when nothing is pending: a statement of the main connection asks before every start.
    bool pending() const { return pending_.load(std::memory_order_acquire) > 0; }
    void wait();

private:
    struct Write {
        std::function<void(Database&)> work;
        Failed failed;
    };
    void run();
    void waitForQuiet(std::unique_lock<std::mutex>& lock);
    void runOne(std::unique_ptr<Database>& connection, Write& write);

    const QString path_;
    const FileKey key_;
    const std::chrono::milliseconds quiet_;
    Clock::time_point firstChange_; // since the writer last went idle
    Clock::time_point lastChange_;
    int waiters_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Write> queue_;
    std::atomic<int> pending_ = 0; // queued and running
    bool stopping_ = false;
    // A thread of its own rather than one of Qt's pool: it lives as long as the file is open and
    // spends most of that time waiting for the quiet, and the pool has a thread per core, which the
    // books' readers, the searches and the file's check need.
    std::thread thread_;
};

} // namespace jnh::store
