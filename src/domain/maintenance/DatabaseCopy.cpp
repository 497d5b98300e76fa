#include "domain/maintenance/DatabaseCopy.h"

#include "domain/maintenance/GatheringVfs.h"

#include "engine/Error.h"
#include "engine/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <numeric>
#include <thread>
#include <vector>

namespace gk::domain {

namespace {

// Pages copied in one step of a backup: each step ends in a commit of the copy, so not too few;
// the progress is told by time, not by steps.
constexpr int StepPages = 1024;
constexpr qint64 MappedBytes = qint64(1) << 30;
// Copies made at once: past a few the disk is what they all wait for.
constexpr int MostAtOnce = 4;
constexpr std::chrono::milliseconds ProgressEvery{50};

int waitForWriter(void*, int attempt)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 2 : 20));
    return 1;
}

QString errorOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

void check(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw engine::SqlError(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), errorOf(db)), rc);
}

void exec(sqlite3* db, const QByteArray& sql)
{
    check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), "SQL");
}

sqlite3* open(const QString& path, int flags, const char* vfs = nullptr)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, vfs) != SQLITE_OK) {
        const QString why = db ? errorOf(db) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw engine::SqlError(why, SQLITE_CANTOPEN);
    }
    return db;
}

engine::EngineError notOnDisk(const QString& path)
{
    return engine::EngineError((QFileInfo(path).isDir() ? QStringLiteral("mape %1 ni mogoče zapisati na disk.")
                                                        : QStringLiteral("datoteke %1 ni mogoče zapisati na disk."))
                                   .arg(QDir::toNativeSeparators(path)));
}

// A copy that another one's failure cut short: that failure is the one told.
struct Stopped {};

// Copies one source into `target`, step by step, telling the bytes done so far.
void backupOne(sqlite3* source, const QString& target, qint64 bytes, std::atomic<qint64>& done,
               const std::atomic<bool>& stop)
{
    struct Closing {
        sqlite3* db;
        ~Closing() { sqlite3_close_v2(db); }
    } dest{open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, gatheringVfs())};
    // A copy that fails is removed whole, so its file needs no journal; it is made durable
    // once, when it is complete: only then are the gathered writes sure to have gone well.
    exec(dest.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE");
    sqlite3_backup* backup = sqlite3_backup_init(dest.db, "main", source, "main");
    if (!backup)
        throw engine::SqlError(errorOf(dest.db), sqlite3_errcode(dest.db));
    int rc;
    do {
        rc = sqlite3_backup_step(backup, StepPages);
        const qint64 pages = sqlite3_backup_pagecount(backup);
        if (pages > 0)
            done = bytes * (pages - sqlite3_backup_remaining(backup)) / pages;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // a writer finishing its commit
    } while (!stop && (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED));
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE && stop)
        throw Stopped{};
    if (rc != SQLITE_DONE)
        throw engine::SqlError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    check(dest.db, finish, "backup");
    const int synced = writeOutAndSync(dest.db);
    if (synced == SQLITE_FULL)
        throw engine::SqlError(QString::fromUtf8(sqlite3_errstr(synced)), synced);
    if (synced != SQLITE_OK)
        throw notOnDisk(target);
}

} // namespace

CopySource::CopySource(const QString& path, bool readOnly)
    : m_path(path)
    , m_db(open(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE))
{
    sqlite3_busy_handler(m_db, waitForWriter, nullptr);
    try {
        exec(m_db, QByteArrayLiteral("PRAGMA mmap_size = ") + QByteArray::number(MappedBytes));
    } catch (...) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

CopySource::~CopySource()
{
    sqlite3_close_v2(m_db);
}

QStringList CopySource::tables() const
{
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    check(m_db,
          sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                             -1, &st, nullptr),
          "SQL");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    check(m_db, rc, "SQL");
    return tables;
}

void CopySource::beginRead()
{
    exec(m_db, "BEGIN; SELECT count(*) FROM sqlite_master");
}

void CopySource::endRead()
{
    exec(m_db, "COMMIT");
}

void copyDatabases(const QList<DatabaseCopy>& copies, const CopyProgress& progress)
{
    const int n = int(copies.size());
    // The largest first, so that the copies end close together.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return copies[a].bytes > copies[b].bytes; });
    std::vector<std::atomic<qint64>> done(n);
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0;
    std::exception_ptr failure;

    const auto work = [&] {
        for (int i; !stop && (i = next++) < n;) {
            const DatabaseCopy& c = copies[order[i]];
            try {
                backupOne(c.source->handle(), c.target, c.bytes, done[order[i]], stop);
            } catch (const Stopped&) {
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
            }
        }
        const std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };
    QByteArrayList targets;
    for (const DatabaseCopy& c : copies)
        targets << QFile::encodeName(c.target);
    // The copies' pages go to the disk while they are made, not all at their syncs.
    const engine::WriteBehind behind(targets);
    std::vector<std::thread> threads;
    // Every thread is joined however this ends, a progress that throws included.
    struct Joining {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        ~Joining()
        {
            stop = true;
            for (std::thread& t : threads)
                t.join();
        }
    } joining{threads, stop};
    for (int t = std::min(n, MostAtOnce); t > 0; --t) {
        const std::lock_guard lock(mutex);
        try {
            threads.emplace_back(work);
            ++running;
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.empty()) {
        // No thread to be had: the copies one after the other, here.
        running = 1;
        work();
    }

    qint64 total = 0;
    for (const DatabaseCopy& c : copies)
        total += c.bytes;
    qint64 told = -1;
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, ProgressEvery, [&] { return running == 0; })) {
        if (!progress)
            continue;
        qint64 sum = 0;
        for (const std::atomic<qint64>& d : done)
            sum += d;
        if (sum == told)
            continue;
        told = sum;
        lock.unlock();
        progress(std::min(sum, total), total);
        lock.lock();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw notOnDisk(path);
}

} // namespace gk::domain
