#include "engine/WriteBehind.h"

#include "engine/Connection.h"

#include <sqlite3.h>

#include <QSet>

#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <cstdlib>

namespace gk::engine {

namespace {

#ifdef __linux__
// Starts the write-out of the dirty pages of every file among `paths` that this process has
// open. The descriptors are SQLite's, found in /proc and never closed here: closing one would
// drop the process's locks on the file. Should one be closed and its number reused meanwhile,
// the hint goes to another file, which does no harm.
void startWriting(const QByteArrayList& paths)
{
    QSet<QPair<dev_t, ino_t>> wanted;
    for (const QByteArray& path : paths) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0)
            wanted.insert({st.st_dev, st.st_ino});
    }
    if (wanted.isEmpty())
        return;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        struct stat st {};
        if (::fstat(int(fd), &st) != 0 || !S_ISREG(st.st_mode) || !wanted.remove({st.st_dev, st.st_ino}))
            continue;
        ::sync_file_range(int(fd), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    ::closedir(dir);
}
#else
void startWriting(const QByteArrayList&) {}
#endif

} // namespace

WriteBehind::WriteBehind(Connection& c)
{
    sqlite3* db = c.handle();
    if (c.onServer() || !db)
        return;
    for (const QString& alias : c.aliases()) {
        if (c.isReadOnly(alias))
            continue;
        const char* file = sqlite3_db_filename(db, c.unquotedSchema(alias).toUtf8().constData());
        if (file && *file)
            m_paths << QByteArray(file) << QByteArray(file) + "-journal";
    }
    if (!m_paths.isEmpty())
        m_thread = std::thread([this] { run(); });
}

WriteBehind::WriteBehind(const QByteArrayList& files)
    : m_paths(files)
{
    if (!m_paths.isEmpty())
        m_thread = std::thread([this] { run(); });
}

WriteBehind::~WriteBehind()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WriteBehind::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, Pause, [this] { return m_stopping; })) {
        lock.unlock();
        startWriting(m_paths);
        lock.lock();
    }
}

} // namespace gk::engine
