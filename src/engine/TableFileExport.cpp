// A table's stored rows into a table file. A large table is read by several connections side
// by side, each making the records of its own ranges of record numbers, while the calling
// thread writes the finished ranges strictly in order. They all see one state of the file:
// the caller's connection starts reading first and goes on reading until the end, and in the
// rollback journal no writer can commit while a read is under way, so every connection
// that starts reading after it sees what it sees.

#include "engine/TableFile.h"

#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/TableFileRecords.h"

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <limits>
#include <thread>
#include <vector>

namespace gk::engine {

using tablefile::RecordEncoder;
using tablefile::RecordRun;

namespace {

// The bytes of records one range makes: the memory a range in flight takes.
constexpr qint64 RangeBytes = 2 * 1024 * 1024;
constexpr int MaxReaders = 8;

// Cuts the record numbers to write into ranges as they are taken. Each range starts at a
// stored row and spans at most `width` record numbers, so it holds at most that many rows,
// and a stretch without rows, however long, costs one seek.
class RangeCutter {
public:
    RangeCutter(std::int64_t after, std::int64_t last, std::int64_t width) : m_after(after), m_last(last), m_width(width)
    {
    }

    // How many ranges there would be without gaps: no more than this are ever cut.
    std::int64_t atMost() const { return m_last <= m_after ? 0 : (m_last - m_after - 1) / m_width + 1; }

    // The next range (`from` exclusive), found through `seek`, which gives the first record
    // number after its parameter; false after the last.
    bool next(sqlite3* db, sqlite3_stmt* seek, std::int64_t* from, std::int64_t* to)
    {
        if (m_after >= m_last)
            return false;
        sqlite3_reset(seek);
        sqlite3_bind_int64(seek, 1, m_after);
        const int rc = sqlite3_step(seek);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(seek);
            throw SqlError(why, rc);
        }
        const std::int64_t first = rc == SQLITE_ROW ? sqlite3_column_int64(seek, 0) : m_last + 1;
        sqlite3_reset(seek);
        if (rc != SQLITE_ROW || first > m_last) {
            m_after = m_last;
            return false;
        }
        *from = first - 1;
        *to = m_last - *from <= m_width ? m_last : *from + m_width;
        m_after = *to;
        return true;
    }

private:
    std::int64_t m_after, m_last;
    const std::int64_t m_width;
};

QString seekSql(const QString& table)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %1 > ?1 ORDER BY %1 LIMIT 1").arg(quoteIdent(QLatin1String(RecnoColumn)), table);
}

QString rangeSql(const TableDef& def, const QString& table)
{
    QStringList columns{quoteIdent(QLatin1String(DeletedColumn))};
    for (const FieldDef& f : def.fields)
        columns << quoteIdent(f.name);
    const QString recno = quoteIdent(QLatin1String(RecnoColumn));
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ?1 AND %3 <= ?2 ORDER BY %3").arg(columns.join(u", "), table, recno);
}

// Makes the records of one range. A row that cannot be made ends the run with the reason,
// which the writer reports once it reaches the run, under the row's place in the file.
void readRange(sqlite3* db, sqlite3_stmt* st, const RecordEncoder& encoder, std::int64_t from, std::int64_t to,
               bool refuseDeleted, RecordRun& run)
{
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, to);
    run.records.reserve(std::min<qint64>(RangeBytes, (to - from) * encoder.recordLength()));
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(st);
            throw SqlError(why, rc);
        }
        const bool deleted = sqlite3_column_int64(st, 0) != 0;
        if (deleted && refuseDeleted) {
            run.deletedFound = true;
            break;
        }
        try {
            encoder.appendStored(run, st, 1, deleted);
        } catch (const EngineError& e) {
            run.failure = e.message();
            break;
        }
    }
    sqlite3_reset(st);
    run.seal();
}

// A read-only connection of one worker, inside a read transaction from open() to the end.
// Used by one thread at a time, so it goes without SQLite's locking of each call.
class Reader {
public:
    // Null when it cannot start reading at once (a writer is about to commit, say): the
    // others do its share, and none is needed besides the caller's own connection.
    static std::unique_ptr<Reader> open(const QByteArray& file, const QString& sql, const QString& seekSql)
    {
        auto r = std::make_unique<Reader>();
        if (sqlite3_open_v2(file.constData(), &r->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
            || sqlite3_exec(r->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(r->db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK)
            return nullptr;
        // Readers of a write-ahead log each see the state of their own start; only the
        // rollback journal holds writers off while the caller reads.
        if (!inRollbackJournal(r->db))
            return nullptr;
        const QByteArray text = sql.toUtf8(), seekText = seekSql.toUtf8();
        if (sqlite3_prepare_v3(r->db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &r->st, nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v3(r->db, seekText.constData(), int(seekText.size()), SQLITE_PREPARE_PERSISTENT, &r->seek,
                                  nullptr)
                   != SQLITE_OK)
            return nullptr;
        return r;
    }

    ~Reader()
    {
        sqlite3_finalize(seek);
        sqlite3_finalize(st);
        if (db) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;   // a range's rows
    sqlite3_stmt* seek = nullptr; // where the next range starts

private:
    static bool inRollbackJournal(sqlite3* db)
    {
        sqlite3_stmt* mode = nullptr;
        bool rollback = false;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
            rollback = sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") != 0;
        sqlite3_finalize(mode);
        return rollback;
    }
};

// The file SQLite has open under the alias, as it names it; empty for one in memory.
QByteArray databaseFile(Connection& c, const QString& alias)
{
    Statement list = c.prepare(QStringLiteral("PRAGMA database_list"));
    while (list.step())
        if (quoteIdent(list.columnText(1)) == c.schemaOf(alias))
            return list.columnText(2).toUtf8();
    return {};
}

// Ranges made by the readers and handed to the writer in order. At most `window` ranges
// are made ahead of the one the writer waits for, so memory stays bounded.
class Pipeline {
public:
    Pipeline(RangeCutter& cutter, const RecordEncoder& encoder, bool refuseDeleted, std::int64_t window)
        : m_cutter(cutter), m_encoder(encoder), m_refuseDeleted(refuseDeleted), m_window(window)
    {
    }
    ~Pipeline() { stop(); }

    void start(std::vector<std::unique_ptr<Reader>>& readers)
    {
        for (auto& r : readers)
            m_threads.emplace_back([this, reader = r.get()] { work(*reader); });
    }

    // The range k, once made; false when there is none. A reader's failure is rethrown here.
    bool take(std::int64_t k, RecordRun& run)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failure || m_done.count(k) || (m_cut && k >= m_next); });
        if (m_failure) {
            const std::exception_ptr failure = m_failure;
            lock.unlock();
            stop();
            std::rethrow_exception(failure);
        }
        auto it = m_done.find(k);
        if (it == m_done.end())
            return false;
        run = std::move(it->second);
        m_done.erase(it);
        m_taken = k + 1;
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    void fail()
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure)
            m_failure = std::current_exception();
        m_changed.notify_all();
    }

    void work(Reader& reader)
    {
        for (;;) {
            std::int64_t k = 0, from = 0, to = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || m_cut || m_next < m_taken + m_window; });
                if (m_stopping || m_cut)
                    return;
                // Cut under the lock, so the ranges are numbered in the order they follow.
                try {
                    m_cut = !m_cutter.next(reader.db, reader.seek, &from, &to);
                } catch (...) {
                    m_failure = std::current_exception();
                    m_cut = true;
                }
                if (m_cut) {
                    lock.unlock();
                    m_changed.notify_all();
                    return;
                }
                k = m_next++;
            }
            RecordRun run;
            try {
                readRange(reader.db, reader.st, m_encoder, from, to, m_refuseDeleted, run);
            } catch (...) {
                fail();
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                m_done.emplace(k, std::move(run));
            }
            m_changed.notify_all();
        }
    }

    RangeCutter& m_cutter;
    const RecordEncoder& m_encoder;
    const bool m_refuseDeleted;
    const std::int64_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_next = 0;  // the number the next range cut gets
    std::int64_t m_taken = 0; // ranges the writer has taken
    bool m_cut = false;       // every range is cut
    std::map<std::int64_t, RecordRun> m_done;
    std::exception_ptr m_failure;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// A storage without SQLite's own bytes (a server): one walk by record number, each row through
// the statement's values; one statement reads one state of the table.
TableFileRowsWritten writeThroughStatement(Connection& c, const QString& from, const TableDef& def,
                                           TableFileWriter& writer, const TableFileRows& rows)
{
    QStringList columns{quoteIdent(QLatin1String(DeletedColumn))};
    for (const FieldDef& f : def.fields)
        columns << quoteIdent(f.name);
    const QString recno = quoteIdent(QLatin1String(RecnoColumn));
    columns << recno;
    Statement st = c.prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT ?").arg(columns.join(u", "), from, recno));
    st.bindInt(1, rows.afterRecno);
    st.bindInt(2, rows.maxRows < 0 ? std::numeric_limits<std::int64_t>::max() : rows.maxRows);
    TableFileRowsWritten out{0, rows.afterRecno, false};
    while (st.step()) {
        const bool deleted = st.columnInt(0) != 0;
        if (deleted && rows.refuseDeleted) {
            out.deletedFound = true;
            return out;
        }
        writer.writeStoredRow(st, 1, deleted);
        out.lastRecno = st.columnInt(int(def.fields.size()) + 1);
    }
    out.rows = writer.rowCount();
    writer.finish();
    return out;
}

} // namespace

void writeTableFile(Connection& connection, const QString& alias, const QString& table, const QString& path)
{
    writeTableFileRows(connection, alias, table, path, {});
}

TableFileRowsWritten writeTableFileRows(Connection& connection, const QString& alias, const QString& table,
                                        const QString& path, const TableFileRows& rows)
{
    Connection& c = connection;
    const TableDef def = c.tableDef(alias, table);
    TableFileWriter writer(path, def);
    const QString from = c.qualified(alias, def.name);
    if (!c.handle())
        return writeThroughStatement(c, from, def, writer, rows);
    const QString recno = quoteIdent(QLatin1String(RecnoColumn));
    // Stays under way until the end: the read every other connection joins.
    Statement first = c.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(recno, from));
    first.step();
    std::int64_t last = first.columnIsNull(0) ? rows.afterRecno : first.columnInt(0);
    if (rows.maxRows == 0) {
        last = rows.afterRecno;
    } else if (rows.maxRows > 0) {
        Statement end = c.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 > ? ORDER BY %1 LIMIT 1 OFFSET ?").arg(recno, from));
        end.bindInt(1, rows.afterRecno);
        end.bindInt(2, rows.maxRows - 1);
        if (end.step())
            last = end.columnInt(0);
    }
    RangeCutter cutter(rows.afterRecno, last, std::max<qint64>(1, RangeBytes / writer.encoder().recordLength()));

    // Other connections cannot see what a write transaction of the caller's has not
    // committed; a small table is not worth them.
    std::vector<std::unique_ptr<Reader>> readers;
    if (cutter.atMost() > 1 && sqlite3_txn_state(c.handle(), nullptr) != SQLITE_TXN_WRITE) {
        const QByteArray file = databaseFile(c, alias);
        const auto wanted = std::min<std::int64_t>({MaxReaders, std::max(1u, std::thread::hardware_concurrency()), cutter.atMost()});
        while (!file.isEmpty() && std::int64_t(readers.size()) < wanted) {
            // The file is the reader's main database.
            auto r = Reader::open(file, rangeSql(def, quoteIdent(def.name)), seekSql(quoteIdent(def.name)));
            if (!r)
                break;
            readers.push_back(std::move(r));
        }
    }

    TableFileRowsWritten out{0, rows.afterRecno, false};
    // False when the run refused a deleted row: the file is then given up.
    const auto write = [&](RecordRun& run) {
        out.deletedFound = run.deletedFound;
        if (!out.deletedFound)
            writer.writeRecords(run);
        return !out.deletedFound;
    };
    if (readers.empty()) {
        Statement st = c.prepare(rangeSql(def, from));
        Statement seek = c.prepare(seekSql(from));
        std::int64_t low = 0, high = 0;
        while (cutter.next(c.handle(), seek.handle(), &low, &high)) {
            RecordRun run;
            readRange(c.handle(), st.handle(), writer.encoder(), low, high, rows.refuseDeleted, run);
            if (!write(run))
                return out;
        }
    } else {
        Pipeline pipeline(cutter, writer.encoder(), rows.refuseDeleted, std::int64_t(readers.size()) + 2);
        pipeline.start(readers);
        RecordRun run;
        for (std::int64_t k = 0; pipeline.take(k, run); ++k)
            if (!write(run))
                return out;
        pipeline.stop();
    }
    first.reset();
    out.rows = writer.rowCount();
    if (out.rows > 0)
        out.lastRecno = last;
    writer.finish();
    return out;
}

} // namespace gk::engine
