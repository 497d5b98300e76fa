#include "engine/server/WriterWait.h"

#include "engine/Connection.h"
#include "engine/Error.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <unistd.h>

namespace gk::engine::server {

namespace {

std::chrono::microseconds retryPause(int attempt)
{
    // Short and jittered, so that a station that waited long has as good a chance at the
    // freed lock as one that just came, and stations do not all wake at once.
    thread_local std::minstd_rand random(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16)));
    const int capMicros = std::min(300 + 200 * attempt, 3000);
    return std::chrono::microseconds(300 + static_cast<int>(random() % static_cast<unsigned>(capMicros)));
}

} // namespace

WriterWait::~WriterWait()
{
    if (m_shown)
        if (LockWaitObserver* observer = m_connection.lockWaitObserver())
            observer->waitEnded();
}

void WriterWait::beforeRetry(int attempt)
{
    LockWaitObserver* observer = m_connection.lockWaitObserver();
    if (!m_shown) {
        m_shown = true;
        if (observer)
            observer->waitStarted();
    } else if (observer && !observer->waiting(attempt)) {
        throw WaitAbandoned(Connection::abandonedMessage());
    }
    std::this_thread::sleep_for(retryPause(attempt));
}

} // namespace gk::engine::server
