#pragma once

#include <QByteArrayList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace gk::engine {

class Connection;

// While one lives, a thread of its own asks the system every so often to start writing to
// the disk what the connection has already written into its database files and journals. A
// bulk write of hundreds of megabytes otherwise leaves all of it to the commit's syncs, which
// then wait for the disk while nothing else runs. Only a hint to write earlier: durability and
// the order of the syncs are the commit's, as always (the system may write a page at any time).
// For the writer of a long transaction on folders; on a server, or off Linux, it does nothing.
class WriteBehind {
public:
    explicit WriteBehind(Connection& c);
    // The same for files that this process writes through connections of its own.
    explicit WriteBehind(const QByteArrayList& files);
    // Stops the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    static constexpr std::chrono::milliseconds Pause{100};

private:
    void run();

    QByteArrayList m_paths; // the files, each with its journal
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace gk::engine
