#pragma once

#include <QString>
#include <chrono>

namespace gk::engine {

// Fair turns at a database's write lock between workstations. SQLite lets waiting writers
// poll, so a station that has just committed and comes straight back wins again and again
// while the others sleep. A waiting writer therefore raises a flag (a read lock on a byte of
// the database's lock file, which the kernel drops with the process), and a writer that
// committed moments ago and sees the flag steps aside for a moment before it begins again.
class WriterQueue {
public:
    WriterQueue() = default;
    ~WriterQueue();
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    // The database whose lock file carries the flag (the connection's main one).
    void setDatabase(const QString& databasePath);
    // Before a write transaction begins: steps aside when it is another's turn.
    void beforeBegin();
    // While a write waits for the lock.
    void setWaiting(bool waiting);
    // After this connection's write transaction ended.
    void ended();

    // How long a station that committed steps aside for a waiting one; longer than a
    // waiting writer's longest pause between tries.
    static constexpr std::chrono::microseconds StepAside{2000};
    static constexpr std::chrono::milliseconds Recently{5};

private:
    bool othersWaiting() const;

    int m_fd = -1;
    bool m_waiting = false;
    std::chrono::steady_clock::time_point m_ended{};
};

} // namespace gk::engine
