/*
 * Runs nested transactions over one connection and keeps the open cursors in step with them. begin
 * pushes a level holding a snapshot of every registered cursor but sends no transaction SQL;
 * ensureWriting must be called before the first write, and opens the transaction and the missing
 * savepoints. commit and rollback act on the innermost level, and atomically pairs them with
 * begin.
 */
#include "engine/Workspace.h"

#include "engine/Cursor.h"
#include "engine/Error.h"

#include <algorithm>

namespace gk::engine {

namespace {

QString savepointName(std::size_t level)
{
    return QStringLiteral("gk_level_%1").arg(level);
}

} // namespace

Workspace::Workspace(const QString& name) : Workspace(name, Storage::current()) {}

Workspace::Workspace(const QString& name, const Storage& storage)
    : m_name(name), m_connection(std::make_unique<Connection>(storage))
{
}

Workspace::~Workspace()
{
    // Cursors outliving their workspace would dangle; forms own both and release cursors first.
    for (Cursor* c : m_cursors)
        c->detachFromWorkspace();
}

void Workspace::begin()
{
    Level level;
    for (Cursor* c : m_cursors)
        level.snapshots.emplace_back(c, c->snapshot());
    m_levels.push_back(std::move(level));
}

void Workspace::ensureWriting()
{
    // The levels not open yet are opened by one statement: on a server each is a round trip.
    QStringList savepoints;
    // Earlier levels come first so that savepoints nest like the levels. With level 0 open and two
    // more begun, this gives gk_level_1, then gk_level_2.
    for (std::size_t i = 0; i < m_levels.size(); ++i)
        if (!m_levels[i].opened)
            savepoints << QStringLiteral("SAVEPOINT ") + savepointName(i);
    if (savepoints.isEmpty())
        return;
    if (!m_connection->inTransaction())
        m_connection->beginWriteTransaction();
    m_connection->exec(savepoints.join(QStringLiteral("; ")));
    for (Level& level : m_levels)
        level.opened = true;
}

void Workspace::commit()
{
    if (m_levels.empty())
        throw EngineError(QStringLiteral("Ni odprte transakcije."));
    const std::size_t index = m_levels.size() - 1;
    // A level that never wrote has no savepoint, so it is simply dropped.
    if (m_levels.back().opened) {
        try {
            // An inner level only merges into the one around it; its changes last once level 0
            // commits.
            m_connection->exec(QStringLiteral("RELEASE ") + savepointName(index) +
                               (index == 0 ? QStringLiteral("; COMMIT") : QString()));
        } catch (...) {
            // A commit that fails leaves nothing half-written: take back the whole level.
            if (m_connection->inTransaction())
                m_connection->exec(index == 0 ? QStringLiteral("ROLLBACK")
                                              : QStringLiteral("ROLLBACK TO ") + savepointName(index));
            restoreLevel(m_levels.back());
            m_levels.pop_back();
            throw;
        }
    }
    m_levels.pop_back();
}

void Workspace::rollback()
{
    if (m_levels.empty())
        throw EngineError(QStringLiteral("Ni odprte transakcije."));
    const std::size_t index = m_levels.size() - 1;
    // The database may already have ended the transaction itself after an error, and a second
    // ROLLBACK would fail.
    if (m_levels.back().opened && m_connection->inTransaction()) {
        if (index == 0) {
            m_connection->exec(QStringLiteral("ROLLBACK"));
        } else {
            m_connection->exec(QStringLiteral("ROLLBACK TO ") + savepointName(index));
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it.
            m_connection->exec(QStringLiteral("RELEASE ") + savepointName(index));
        }
    }
    restoreLevel(m_levels.back());
    m_levels.pop_back();
}

void Workspace::restoreLevel(Level& level)
{
    // Runs after the database has been taken back, so the refresh below reads the restored rows.
    for (auto& [cursor, snap] : level.snapshots)
        if (std::find(m_cursors.begin(), m_cursors.end(), cursor) != m_cursors.end())
            cursor->restore(*snap);
    // Cursors opened inside the transaction have nothing to go back to but the database.
    for (Cursor* c : m_cursors)
        c->refresh();
}

bool Workspace::atomically(const std::function<bool()>& work)
{
    begin();
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        rollback();
        throw;
    }
    // commit stays outside the try: when it fails it has already removed its level, and another
    // rollback would undo the enclosing one.
    if (ok)
        commit();
    else
        rollback();
    return ok;
}

bool Workspace::holdsExclusively(const QString& alias, const QString& table) const
{
    // Only this workspace's cursors count. The table tools ask this before locking, since a second
    // lock would conflict even within one process.
    return std::any_of(m_cursors.begin(), m_cursors.end(), [&](const Cursor* c) {
        return c->use() == Use::Exclusive && c->alias().compare(alias, Qt::CaseInsensitive) == 0
               && c->table().compare(table, Qt::CaseInsensitive) == 0;
    });
}

void Workspace::registerCursor(Cursor* cursor)
{
    m_cursors.push_back(cursor);
}

void Workspace::unregisterCursor(Cursor* cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
    // Snapshots hold raw cursor pointers, so a closed cursor must leave every open level too.
    for (Level& level : m_levels)
        std::erase_if(level.snapshots, [cursor](const auto& p) { return p.first == cursor; });
}

} // namespace gk::engine
