#include "engine/WriterQueue.h"

#include "engine/TableLock.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace gk::engine {

namespace {

// Past the bytes of the tables (TableLock::byteOf stays below 2^30).
constexpr off_t WaitingByte = off_t(1) << 30;

struct flock waitingByte(short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = WaitingByte;
    fl.l_len = 1;
    return fl;
}

} // namespace

WriterQueue::~WriterQueue()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WriterQueue::setDatabase(const QString& databasePath)
{
    if (m_fd >= 0)
        return;
    // Only with a lock file there already (the tables' use makes it); without one, or on
    // read-only media, writers simply take their chances.
    m_fd = ::open(QFile::encodeName(TableLock::lockFilePath(databasePath)).constData(), O_RDWR | O_CLOEXEC);
}

bool WriterQueue::othersWaiting() const
{
    struct flock fl = waitingByte(F_WRLCK); // would a write lock meet another's flag?
    return fcntl(m_fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

void WriterQueue::beforeBegin()
{
    if (m_fd < 0 || std::chrono::steady_clock::now() - m_ended > Recently)
        return;
    if (othersWaiting())
        std::this_thread::sleep_for(StepAside);
}

void WriterQueue::setWaiting(bool waiting)
{
    if (m_fd < 0 || waiting == m_waiting)
        return;
    m_waiting = waiting;
    struct flock fl = waitingByte(waiting ? F_RDLCK : F_UNLCK);
    fcntl(m_fd, F_OFD_SETLK, &fl);
}

void WriterQueue::ended()
{
    m_ended = std::chrono::steady_clock::now();
}

} // namespace gk::engine
