#pragma once

namespace gk::engine {
class Connection;
}

namespace gk::engine::server {

// A writer's wait for another station's lock, shown through the connection's observer.
class WriterWait {
public:
    explicit WriterWait(Connection& connection) : m_connection(connection) {}
    ~WriterWait();
    WriterWait(const WriterWait&) = delete;
    WriterWait& operator=(const WriterWait&) = delete;

    // Shows the wait (the first time) and sleeps a short jittered pause; throws
    // WaitAbandoned when the user gave it up.
    void beforeRetry(int attempt);

private:
    Connection& m_connection;
    bool m_shown = false;
};

} // namespace gk::engine::server
