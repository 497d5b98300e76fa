#include "engine/TableLock.h"

#include "engine/Error.h"

#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace gk::engine {

namespace {

struct Holders {
    std::mutex mutex;
    QHash<QString, QHash<QString, int>> byTable; // key -> holder name -> opens
};

Holders& holders()
{
    static Holders h;
    return h;
}

QString keyOf(const QString& databasePath, const QString& table)
{
    return QFileInfo(databasePath).absoluteFilePath() + u'|' + table.toUpper();
}

bool lockByte(int fd, long long byte, Use use)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = use == Use::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    fl.l_pid = 0; // required for OFD locks
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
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
    for (char c : table.toUpper().toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<long long>(h & 0x3fffffff);
}

TableLock::TableLock(const QString& databasePath, const QString& table, Use use, const QString& holder)
    : m_key(keyOf(databasePath, table)), m_holder(holder), m_use(use)
{
    const QByteArray path = lockFilePath(databasePath).toUtf8();
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        throw LockError(QStringLiteral("Datoteke zaklepov %1 ni mogoče odpreti: %2")
                            .arg(QString::fromUtf8(path), QString::fromLocal8Bit(std::strerror(errno))));
    if (!lockByte(m_fd, byteOf(table), use)) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        if (err != EAGAIN && err != EACCES)
            throw LockError(QStringLiteral("Tabele %1 ni mogoče zakleniti: %2")
                                .arg(table, QString::fromLocal8Bit(std::strerror(err))));
        const QStringList own = holdersInProcess(databasePath, table);
        if (!own.isEmpty())
            throw LockError(QStringLiteral("Tabela %1 je odprta v oknu %2.").arg(table, own.join(QStringLiteral(", "))));
        throw LockError(use == Use::Exclusive
                            ? QStringLiteral("Tabela %1 je v uporabi na drugi delovni postaji.").arg(table)
                            : QStringLiteral("Tabela %1 je izključno odprta na drugi delovni postaji.").arg(table));
    }
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    ++h.byTable[m_key][m_holder];
}

TableLock::~TableLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the description releases its lock
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    auto it = h.byTable.find(m_key);
    if (it == h.byTable.end())
        return;
    if (--(*it)[m_holder] <= 0)
        it->remove(m_holder);
    if (it->isEmpty())
        h.byTable.erase(it);
}

QStringList TableLock::holdersInProcess(const QString& databasePath, const QString& table)
{
    auto& h = holders();
    std::lock_guard lock(h.mutex);
    QStringList names = h.byTable.value(keyOf(databasePath, table)).keys();
    names.sort();
    return names;
}

} // namespace gk::engine
