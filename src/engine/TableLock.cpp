/*
 * Locks one table for shared or exclusive use, either through a byte in a lock file beside the
 * database or through the server that holds it. The constructor picks the way from the storage,
 * takes the lock without waiting and throws LockError when it is refused. Only then does it add
 * the holder to a process-wide, mutex-guarded register. That register lets a refusal name the
 * windows of this process that have the table open. The destructor gives up the lock and takes the
 * holder off again.
 */
#include "engine/TableLock.h"

#include "engine/Error.h"
#include "engine/server/PgDriver.h"
#include "engine/server/ServerTableLock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace gk::engine {

namespace {

// Distinct from -1, which means failure with the reason in errno; this one means shared use may go
// on without a lock.
constexpr int NoLockFile = -2;

struct Holders {
    std::mutex mutex;
    // Counts opens, since one holder may have the same table open more than once.
    QHash<QString, QHash<QString, int>> byTable; // key -> holder name -> opens
};

Holders& holders()
{
    static Holders h;
    return h;
}

QString keyOf(const Storage& storage, const QString& databasePath, const QString& table)
{
    // The table name is upper-cased in both forms, so "stranke" and "STRANKE" share one entry. The
    // server form includes host, port, database and schema, which keeps equal table names in
    // different places apart.
    if (storage.isServer()) {
        const ServerAddress& a = storage.server;
        return QStringLiteral("%1:%2/%3|%4|%5")
            .arg(a.host)
            .arg(a.port)
            .arg(a.database, server::PgDriver::schemaForPath(databasePath), table.toUpper());
    }
    return QFileInfo(databasePath).absoluteFilePath() + u'|' + table.toUpper();
}

bool lockByte(int fd, long long byte, Use use)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    // A read lock needs a descriptor open for reading and a write lock one open for writing, which
    // is why openLockFile() chooses its access by use.
    fl.l_type = use == Use::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    fl.l_pid = 0; // required for OFD locks
    // The lock belongs to this open file description, not to the process, so two TableLocks in one
    // process conflict like two stations do. The call returns at once, with errno set when the
    // lock is not granted.
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The lock file takes the permissions of its database, so that every user who may use the
// database may lock it; shared use reads it only, so a user with read rights can view.
int openLockFile(const QByteArray& path, const QString& databasePath, Use use)
{
    const int access = use == Use::Exclusive ? O_RDWR : O_RDONLY;
    int fd = ::open(path.constData(), access | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    if (errno != ENOENT)
        return use == Use::Shared && errno == EROFS ? NoLockFile : -1;
    struct stat db;
    // Execute bits are dropped: a database with mode 0755 gives a lock file with 0644.
    const mode_t mode = ::stat(QFile::encodeName(databasePath).constData(), &db) == 0 ? db.st_mode & 0666 : 0666;
    // O_EXCL lets just one station create the file, so only its creator sets the permissions
    // below.
    fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode); // the umask must not take from other users what the database gives them
        if (use == Use::Shared) {
            ::close(fd);
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        }
        return fd;
    }
    if (errno == EEXIST) // another station created it meanwhile
        return ::open(path.constData(), access | O_CLOEXEC);
    // Here EACCES means the folder does not let the file be created, which shared use can live
    // with. On the first open it meant an existing lock file was refused, and that stays an error.
    return use == Use::Shared && (errno == EACCES || errno == EROFS) ? NoLockFile : -1;
}

} // namespace

QString TableLock::lockFilePath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lck");
}

long long TableLock::byteOf(const QString& table)
{
    // FNV-1a of the upper-case name: a stable byte per table without a catalogue to consult.
    std::uint32_t h = 2166136261u;
    // Every station must arrive at the same byte for a table, so changing the hash or the
    // upper-casing would stop old and new programs from seeing each other's locks.
    for (char c : table.toUpper().toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // Keeps 30 bits, so the byte lies between 0 and 1073741823. The lock file need not be that
    // long, as a lock may lie beyond its end.
    return static_cast<long long>(h & 0x3fffffff);
}

TableLock::TableLock(const QString& databasePath, const QString& table, Use use, const QString& holder)
    : TableLock(Storage::current(), databasePath, table, use, holder)
{
}

TableLock::TableLock(const Storage& storage, const QString& databasePath, const QString& table, Use use,
                     const QString& holder)
    : m_key(keyOf(storage, databasePath, table)), m_holder(holder), m_use(use)
{
    if (storage.isServer())
        lockOnServer(storage.server, databasePath, table);
    else
        lockFile(databasePath, table);
    // Comes last, so a refused lock is never counted and does not appear among its own holders in
    // refuse().
    registerHolder();
}

void TableLock::lockFile(const QString& databasePath, const QString& table)
{
    const QByteArray path = lockFilePath(databasePath).toUtf8();
    m_fd = openLockFile(path, databasePath, m_use);
    if (m_fd == NoLockFile) {
        // A folder nobody here may write (an archived year on read-only media): nobody can
        // write the tables through it either, so shared use needs no lock to be safe.
        m_fd = -1;
        return;
    }
    if (m_fd < 0)
        throw LockError(QStringLiteral("Datoteke zaklepov %1 ni mogoče odpreti: %2")
                            .arg(QString::fromUtf8(path), QString::fromLocal8Bit(std::strerror(errno))));
    if (!lockByte(m_fd, byteOf(table), m_use)) {
        // Saved before close() can change it. The descriptor is closed by hand because the
        // destructor does not run when the constructor throws.
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        // These two codes mean that someone else holds a conflicting lock; others are reported as
        // failures of the locking itself.
        if (err != EAGAIN && err != EACCES)
            throw LockError(QStringLiteral("Tabele %1 ni mogoče zakleniti: %2")
                                .arg(table, QString::fromLocal8Bit(std::strerror(err))));
        refuse(table);
    }
}

void TableLock::lockOnServer(const ServerAddress& address, const QString& databasePath, const QString& table)
{
    const QString schema = server::PgDriver::schemaForPath(databasePath);
    if (server::ServerTableLock::acquire(address, schema, table, m_use) != server::ServerTableLock::Outcome::Had)
        refuse(table);
    // Set only once the lock is had, since the destructor takes `m_server` as the sign that there
    // is something to release.
    m_server = address;
    m_schema = schema;
    m_table = table;
}

void TableLock::refuse(const QString& table) const
{
    QStringList own;
    {
        auto& h = holders();
        std::lock_guard lock(h.mutex);
        // Works on a copy of the names, so the mutex is free again before the message is built and
        // thrown.
        own = h.byTable.value(m_key).keys();
    }
    own.sort();
    if (!own.isEmpty())
        throw LockError(QStringLiteral("Tabela %1 je odprta v oknu %2.").arg(table, own.join(QStringLiteral(", "))));
    throw LockError(m_use == Use::Exclusive
                        ? QStringLiteral("Tabela %1 je v uporabi na drugi delovni postaji.").arg(table)
                        : QStringLiteral("Tabela %1 je izključno odprta na drugi delovni postaji.").arg(table));
}

void TableLock::registerHolder()
{
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    ++h.byTable[m_key][m_holder];
}

TableLock::~TableLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the open file description releases its lock
    if (m_server)
        server::ServerTableLock::release(*m_server, m_schema, m_table, m_use);
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    auto it = h.byTable.find(m_key);
    if (it == h.byTable.end())
        return;
    // With two opens by one holder the first close leaves a count of 1 and the name stays; the
    // second removes it. The table's entry goes with its last holder.
    if (--(*it)[m_holder] <= 0)
        it->remove(m_holder);
    if (it->isEmpty())
        h.byTable.erase(it);
}

QStringList TableLock::holdersInProcess(const QString& databasePath, const QString& table)
{
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    // Looks under the current storage, so a lock taken with another storage passed in is not found
    // here.
    QStringList names = h.byTable.value(keyOf(Storage::current(), databasePath, table)).keys();
    // QHash keeps no fixed order; sorting gives callers the same list each time.
    names.sort();
    return names;
}

} // namespace gk::engine
