// The writes and transactions of the server's storage.
#include "engine/Error.h"
#include "engine/server/PgDriver.h"
#include "engine/server/WriterWait.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QStringList>

#include <mutex>
#include <set>
#include <vector>

namespace gk::engine::server {

namespace {

// Every driver of this process, so that a writer can tell a lock held by another window of
// the program on its own thread (which would never be let go while it waits) from another
// station's.
struct Registry {
    // Guards the set alone; it protects no driver's own fields.
    std::mutex mutex;
    std::set<const PgDriver*> drivers;
};

// A local static is built at the first call, so a driver created during static initialization
// still finds the registry ready.
Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

// The set holds a plain pointer and owns nothing. leave() has to run before the driver's members
// go, because sameThreadWritesHere() looks into every driver listed.
void PgDriver::enrol()
{
    std::lock_guard lock(registry().mutex);
    registry().drivers.insert(this);
}

void PgDriver::leave()
{
    std::lock_guard lock(registry().mutex);
    registry().drivers.erase(this);
}

// Runs one write so that a failure undoes that write alone. Inside a caller's transaction a
// savepoint stands around it; outside, it gets a transaction of its own, committed here. The error
// goes on to the caller either way.
void PgDriver::write(const std::function<Result()>& run, bool isInsert)
{
    if (inTransaction()) {
        // Releasing the previous statement's savepoint in the same round trip keeps one gk_stmt
        // alive at a time, instead of one more for every write of a long transaction.
        m_session.exec(m_statementSavepoint ? "RELEASE gk_stmt; SAVEPOINT gk_stmt" : "SAVEPOINT gk_stmt");
        m_statementSavepoint = true;
        try {
            applySessionValues();
            Result r = run();
            noteDone(r.get(), isInsert);
        } catch (const SqlError&) {
            // ROLLBACK TO leaves the savepoint itself standing, so m_statementSavepoint stays true
            // and the next write releases it.
            if (PQstatus(m_session.handle()) == CONNECTION_OK)
                PQclear(PQexec(m_session.handle(), "ROLLBACK TO gk_stmt"));
            // The server takes back settings made since the savepoint, so what was applied is
            // forgotten and sent again before the next write.
            m_appliedValues.clear();
            throw;
        }
        return;
    }
    beginWriteTransaction();
    try {
        applySessionValues();
        Result r = run();
        noteDone(r.get(), isInsert);
        commitOwn();
    } catch (...) {
        // Sent past m_session.exec, so that a rollback that fails cannot replace the error being
        // thrown.
        PQclear(PQexec(m_session.handle(), "ROLLBACK"));
        m_statementSavepoint = false;
        m_appliedValues.clear();
        throw;
    }
}

// The same write as write(), with everything queued and sent in one round trip: savepoint or
// commit, the statement, and for an insert the question for its number. The locks of an own
// transaction are still taken beforehand, as their answer decides whether to go on.
Result PgDriver::writePipelined(const std::function<int()>& send, const std::string& sql, bool isInsert)
{
    claim(nullptr);
    const bool own = !inTransaction();
    if (own)
        beginWriteTransaction();
    try {
        applySessionValues(); // the trail's triggers read them; a round trip only when they changed
    } catch (...) {
        m_appliedValues.clear();
        if (own)
            PQclear(PQexec(m_session.handle(), "ROLLBACK"));
        throw;
    }
    pg_conn* conn = m_session.handle();
    const auto queue = [conn](const char* text) {
        // This call takes a single command, so RELEASE and SAVEPOINT are queued apart, unlike in
        // write().
        return PQsendQueryParams(conn, text, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    bool sent = PQenterPipelineMode(conn) == 1;
    // Results come back in the order of queueing, so each position is noted as it is queued. An
    // insert in a caller's transaction with an earlier savepoint gives RELEASE 0, SAVEPOINT 1,
    // statement 2, number 3; in an own transaction, statement 0, number 1, COMMIT 2.
    int queued = 0, savepointAt = -1;
    if (!own) {
        if (m_statementSavepoint && sent) {
            sent = queue("RELEASE gk_stmt");
            ++queued;
        }
        savepointAt = queued++;
        sent = sent && queue("SAVEPOINT gk_stmt");
    }
    const int statementAt = queued++;
    sent = sent && send() == 1;
    const int rowidAt = isInsert ? queued++ : -1;
    if (isInsert)
        sent = sent && queue("SELECT current_setting('gk.recno', true)");
    if (own) {
        ++queued;
        sent = sent && queue("COMMIT");
    }
    // After an error the server skips whatever is queued up to this sync, so a failed statement is
    // never followed by its COMMIT.
    sent = sent && PQpipelineSync(conn) == 1;
    std::vector<Result> results;
    Result failure;
    for (int i = 0; sent && i < queued; ++i) {
        Result r(PQgetResult(conn));
        while (PGresult* end = PQgetResult(conn)) // a query's results end with a null
            PQclear(end);
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (!r || status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) {
            // The first error is the one that tells the cause; the entries after it are only
            // reported as skipped. Its slot in results is left null by the move.
            if (!failure)
                failure = std::move(r);
            // No result at all and no error before it: the session is lost, and reading on would
            // bring nothing.
            if (!r && !failure)
                sent = false;
        }
        results.push_back(std::move(r));
    }
    if (sent) {
        // The pipeline's end; a lost session has none.
        while (PGresult* r = PQgetResult(conn)) {
            const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (end)
                break;
        }
    }
    // Pipeline mode can be left only once its results are read, and PQexec below is refused while
    // it lasts.
    PQexitPipelineMode(conn);
    // True only when SAVEPOINT itself succeeded; without it there is nothing to roll back to and
    // the whole transaction goes.
    const bool savepointHad = savepointAt >= 0 && sent && results.size() > std::size_t(savepointAt) &&
                              results[savepointAt] && PQresultStatus(results[savepointAt].get()) == PGRES_COMMAND_OK;
    if (!sent || failure) {
        if (PQstatus(conn) == CONNECTION_OK)
            PQclear(PQexec(conn, own || !savepointHad ? "ROLLBACK" : "ROLLBACK TO gk_stmt"));
        m_statementSavepoint = !own && savepointHad;
        m_appliedValues.clear();
        m_session.fail(failure.get(), sql);
    }
    m_statementSavepoint = !own;
    Result statement = std::move(results[statementAt]);
    // Passed as no insert, since the number was asked for in this same trip and lastInsertRowid()
    // need not ask again.
    noteDone(statement.get(), false);
    if (rowidAt >= 0) {
        const pg_result* r = results[rowidAt].get();
        const char* v = PQntuples(r) ? PQgetvalue(r, 0, 0) : nullptr;
        if (v && *v)
            m_lastRowid = std::strtoll(v, nullptr, 10);
        m_insertSinceRowid = false;
    }
    return statement;
}

// PQcmdTuples gives an empty text for a command that counts no rows; m_changes then keeps the
// count of the write before.
void PgDriver::noteDone(const pg_result* r, bool isInsert)
{
    const char* tuples = r ? PQcmdTuples(const_cast<pg_result*>(r)) : "";
    if (tuples && *tuples) {
        m_changes = std::atoi(tuples);
        m_totalChanges += m_changes;
    }
    if (isInsert)
        m_insertSinceRowid = true;
}

void PgDriver::commitOwn()
{
    releaseStatementSavepoint();
    m_session.exec("COMMIT");
}

void PgDriver::releaseStatementSavepoint()
{
    // In a failed transaction RELEASE would itself be an error, and outside one there is no
    // savepoint. The flag is cleared in every case.
    if (m_statementSavepoint && PQtransactionStatus(m_session.handle()) == PQTRANS_INTRANS)
        m_session.exec("RELEASE gk_stmt");
    m_statementSavepoint = false;
}

// The server is asked only at the first call after an insert; later calls answer from m_lastRowid.
// A null or empty setting leaves the earlier number.
std::int64_t PgDriver::lastInsertRowid() const
{
    if (m_insertSinceRowid) {
        const_cast<PgDriver*>(this)->claim(nullptr);
        const Result r = const_cast<PgSession&>(m_session).exec("SELECT current_setting('gk.recno', true)");
        const char* v = PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : nullptr;
        if (v && *v)
            m_lastRowid = std::strtoll(v, nullptr, 10);
        m_insertSinceRowid = false;
    }
    return m_lastRowid;
}

bool PgDriver::holdsWriterLockOf(const PgDriver& other) const
{
    // The writer locks end with their transaction, so the flag counts only while the session is
    // not idle.
    if (!m_writerLocksHeld || PQtransactionStatus(m_session.handle()) == PQTRANS_IDLE)
        return false;
    const ServerAddress &mine = m_session.address(), &theirs = other.m_session.address();
    if (mine.host != theirs.host || mine.port != theirs.port || mine.database != theirs.database)
        return false;
    // A value of false marks a schema attached for writing; the locks clash when both drivers
    // write the same one.
    for (auto it = m_attached.constBegin(); it != m_attached.constEnd(); ++it)
        if (!it.value() && other.m_attached.contains(it.key()) && !other.m_attached.value(it.key()))
            return true;
    return false;
}

bool PgDriver::sameThreadWritesHere() const
{
    std::lock_guard lock(registry().mutex);
    for (const PgDriver* other : registry().drivers)
        if (other != this && other->m_writerThread == std::this_thread::get_id() && other->holdsWriterLockOf(*this))
            return true;
    return false;
}

bool PgDriver::inTransaction() const
{
    const PGTransactionStatusType s = PQtransactionStatus(m_session.handle());
    // While a command runs, libpq reports only that it is active, so the state remembered in
    // m_transactionWhileBusy answers. A failed transaction still counts as one until it is rolled
    // back.
    return s == PQTRANS_ACTIVE ? m_transactionWhileBusy : s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

// Opens a transaction that holds the writer lock of every schema attached for writing. It returns
// only with all of them; otherwise it tries again or throws.
void PgDriver::beginWriteTransaction()
{
    claim(nullptr);
    QStringList writable;
    for (auto it = m_attached.constBegin(); it != m_attached.constEnd(); ++it)
        if (!it.value())
            writable << it.key();
    // In one fixed order, and all or none: two stations never hold a part each and wait.
    std::string locks = "SELECT true";
    // The answers are joined into one boolean. With no writable schema the text stays SELECT true
    // and the first attempt succeeds.
    for (const QString& schema : writable)
        locks += " AND pg_try_advisory_xact_lock(" + std::to_string(writerKey(schema)) + ")";
    WriterWait wait(m_owner);
    for (int attempt = 0;; ++attempt) {
        Result r;
        try {
            r = m_session.exec("BEGIN; " + locks); // one round trip
        } catch (...) {
            PQclear(PQexec(m_session.handle(), "ROLLBACK"));
            throw;
        }
        if (PQgetvalue(r.get(), 0, 0)[0] == 't') {
            m_writerLocksHeld = true;
            m_writerThread = std::this_thread::get_id();
            return;
        }
        // Gives back the locks that were had when another was refused, so none is held during the
        // wait.
        m_session.exec("ROLLBACK");
        // The holder cannot finish while this thread waits, so the wait would never end; the
        // caller gets SQLite's busy code instead.
        if (sameThreadWritesHere())
            throw SqlError(QStringLiteral("Tabelo je zaklenilo drugo okno tega programa: baza je zaklenjena"),
                           SQLITE_BUSY, QString::fromStdString(locks));
        wait.beforeRetry(attempt);
    }
}

} // namespace gk::engine::server
