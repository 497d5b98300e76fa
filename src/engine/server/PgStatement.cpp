/*
 * Runs one translated statement on the driver's shared session and gives out its rows through a
 * stepping interface like SQLite's. Construction prepares the statement or takes over a name
 * already prepared for the same text; values are bound as text, and the first step executes. Reads
 * are fetched from the connection as they are stepped, while writes go through the driver and keep
 * the rows they return. An unfinished read occupies the session, so drain moves its remaining rows
 * into memory and finishStream discards them. After a run, reset is needed before the statement
 * can run again.
 */
#include "engine/server/PgStatement.h"

#include "engine/Error.h"
#include "engine/server/PgDriver.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <cstdlib>
#include <cstring>

namespace gk::engine::server {

namespace {

// Type oids of the server's catalogue (pg_type.h).
constexpr Oid BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, TextOid = 25, NumericOid = 1700;

// Leading blanks and opening brackets are skipped, so "(SELECT 1) UNION ..." is a read. Without a
// leading word the result is false and the statement is run as a write.
bool startsRead(const std::string& sql)
{
    static const QRegularExpression word(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    const auto m = word.match(QString::fromStdString(sql.substr(0, 64)));
    const QString w = m.hasMatch() ? m.captured(1).toUpper() : QString();
    return w == QLatin1String("SELECT") || w == QLatin1String("WITH") || w == QLatin1String("VALUES") ||
           w == QLatin1String("SHOW") || w == QLatin1String("EXPLAIN") || w == QLatin1String("TABLE");
}

// A read that asks for at most a few rows is taken as one result: row by row, libpq makes a
// result of each, which costs more than the rows themselves.
bool readsFewRows(const std::string& sql)
{
    // Both patterns are anchored to the end and see only the last 48 characters. "LIMIT 50" is
    // taken as one result, "LIMIT 100" is streamed, and so is "LIMIT $1", whose number is not in
    // the text. A WHERE cut off by the tail only costs the shortcut.
    static const QRegularExpression limit(QStringLiteral("\\bLIMIT\\s+(\\d+)\\s*$"));
    static const QRegularExpression byRecno(QStringLiteral("\\bWHERE .*\"_recno\" = \\$\\d+\\s*$"));
    const QString tail = QString::fromStdString(sql.size() > 48 ? sql.substr(sql.size() - 48) : sql);
    constexpr int FewRows = 64;
    if (const auto m = limit.match(tail); m.hasMatch())
        return m.captured(1).toInt() <= FewRows;
    return byRecno.match(tail).hasMatch();
}

} // namespace

// The initialisers read m_t and then m_readOnly, so the class must declare those members in that
// order. The null flags start at 1: a parameter that is never bound is sent as NULL.
PgStatement::PgStatement(PgDriver& driver, const QString& sql)
    : m_driver(driver), m_original(sql), m_t(translateSql(sql.toStdString())),
      m_readOnly(startsRead(m_t.sql)), m_fewRows(m_readOnly && readsFewRows(m_t.sql)),
      m_values(static_cast<std::size_t>(m_t.parameters)), m_null(static_cast<std::size_t>(m_t.parameters), 1),
      m_int(static_cast<std::size_t>(m_t.parameters), 0)
{
    m_name = driver.prepared().take(m_t.sql);
    if (!m_name.empty()) {
        m_prepared = true;
        return;
    }
    m_name = driver.nextStatementName();
    prepareOnServer(false);
    // Still unprepared when the server could not tell a parameter's type; the name then stands for
    // nothing on the server and must not enter the cache.
    if (m_prepared)
        driver.prepared().add(m_t.sql, m_name);
}

PgStatement::~PgStatement()
{
    m_driver.forget(this);
    // Results left pending would block the shared session: libpq refuses to send another query
    // until they are read.
    if (m_state == State::Streaming)
        finishStream();
    if (m_prepared)
        m_driver.letGo(m_t.sql, m_name);
}

// Untyped, the zero oids leave the server to infer each parameter's type. Typed, a parameter bound
// by bindInt becomes int8 and any other, NULL included, becomes text. The second form serves
// statements such as "SELECT $1 IS NULL", where inference fails with 42P18.
void PgStatement::prepareOnServer(bool typed)
{
    PgSession& session = m_driver.session();
    std::vector<Oid> types(m_values.size(), 0);
    if (typed)
        for (std::size_t i = 0; i < types.size(); ++i)
            types[i] = m_int[i] ? Int8Oid : TextOid;
    if (m_prepared) {
        PQclear(PQexec(session.handle(), ("DEALLOCATE " + m_name).c_str()));
        m_prepared = false;
    }
    Result r(PQprepare(session.handle(), m_name.c_str(), m_t.sql.c_str(), static_cast<int>(types.size()),
                       types.empty() ? nullptr : types.data()));
    if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
        m_prepared = true;
        m_typed = typed;
        return;
    }
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    if (!typed && state && std::strcmp(state, "42P18") == 0) {
        // A parameter whose type the text does not tell: prepared at its first run, typed
        // by what is bound then.
        m_typed = true;
        return;
    }
    session.fail(r.get(), m_t.sql);
}

// Unlike sqlite3_reset this also drops the bindings, so a value not bound again goes to the server
// as NULL.
void PgStatement::reset()
{
    if (m_state == State::Streaming)
        finishStream();
    m_driver.forget(this);
    m_state = State::Ready;
    m_current.reset();
    m_buffered.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        m_values[i].clear();
        m_null[i] = 1;
        m_int[i] = 0;
    }
}

void PgStatement::bindInt(int index, std::int64_t v)
{
    // Parameters count from 1, as in SQLite; an index outside the range is silently ignored.
    if (index < 1 || index > static_cast<int>(m_values.size()))
        return;
    m_values[index - 1] = std::to_string(v);
    m_null[index - 1] = 0;
    m_int[index - 1] = 1;
}

void PgStatement::bindText(int index, std::string_view utf8, bool)
{
    if (index < 1 || index > static_cast<int>(m_values.size()))
        return;
    // The bytes are copied, so the caller's buffer may go at once and the last argument has no
    // effect.
    m_values[index - 1].assign(utf8.data(), utf8.size());
    m_null[index - 1] = 0;
    m_int[index - 1] = 0;
}

void PgStatement::bindNull(int index)
{
    if (index < 1 || index > static_cast<int>(m_values.size()))
        return;
    m_values[index - 1].clear();
    m_null[index - 1] = 1;
    m_int[index - 1] = 0;
}

void PgStatement::execute()
{
    // The session must be free before anything is sent, including the late PQprepare below, which
    // had to wait for the bound values to give the types.
    m_driver.claim(this);
    if (!m_prepared)
        prepareOnServer(true);
    const std::vector<const char*> values = boundValues();
    PgSession& session = m_driver.session();
    const int count = static_cast<int>(values.size());
    if (m_readOnly) {
        if (!PQsendQueryPrepared(session.handle(), m_name.c_str(), count, values.data(), nullptr, nullptr, 0) ||
            (!m_fewRows && !PQsetSingleRowMode(session.handle()))) {
            // The results are read to the end even on failure, so that the session is free for the
            // next statement. The first one, possibly null, explains the error.
            Result r(PQgetResult(session.handle()));
            while (PGresult* more = PQgetResult(session.handle()))
                PQclear(more);
            session.fail(r.get(), m_t.sql);
        }
        // Nothing has been received yet, whether the rows come singly or together; step reads the
        // first result.
        m_state = State::Streaming;
        m_driver.streaming(this);
        return;
    }
    m_driver.checkWritable(m_t.sql);
    const QString word = firstWord(m_t.sql);
    if (isStructureWord(word))
        m_driver.structureChanged();
    // The lambda borrows the value pointers and the session, which live until writePipelined
    // returns.
    Result r = m_driver.writePipelined(
        [&] { return PQsendQueryPrepared(session.handle(), m_name.c_str(), count, values.data(), nullptr, nullptr, 0); },
        m_t.sql, word == QLatin1String("INSERT"));
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
        m_current = std::move(r);
        // One before the first row, since the Buffered branch of step advances before it reads.
        m_currentRow = -1;
    }
    m_state = m_current ? State::Buffered : State::Done;
}

// The pointers lead into m_values and hold until the next bind or reset; a null pointer stands for
// NULL.
std::vector<const char*> PgStatement::boundValues() const
{
    std::vector<const char*> values(m_values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = m_null[i] ? nullptr : m_values[i].c_str();
    return values;
}

bool PgStatement::readyToGoTogether()
{
    if (!m_readOnly || !m_fewRows || m_state != State::Ready)
        return false;
    // Prepared now, because PQprepare waits for its answer and libpq refuses such calls in
    // pipeline mode.
    if (!m_prepared)
        prepareOnServer(true);
    return m_prepared;
}

// Only queues the query and leaves the state at Ready; the result is handed in later through
// takeTogether.
bool PgStatement::sendTogether()
{
    const std::vector<const char*> values = boundValues();
    return PQsendQueryPrepared(m_driver.session().handle(), m_name.c_str(), static_cast<int>(values.size()),
                               values.data(), nullptr, nullptr, 0) == 1;
}

void PgStatement::takeTogether(Result r)
{
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_PIPELINE_ABORTED)
        return; // not run, because one before it failed: it runs on its own when it is stepped
    m_currentRow = -1;
    if (status == PGRES_TUPLES_OK) {
        m_state = PQntuples(r.get()) > 0 ? State::Buffered : State::Done;
        if (m_state == State::Buffered)
            m_current = std::move(r);
        return;
    }
    // The failure is kept, not thrown, so that it surfaces when this very statement is stepped and
    // not while another one's results are collected.
    m_current = std::move(r);
    m_state = State::Failed;
}

bool PgStatement::step()
{
    // The same call goes on into whatever state execute leaves, so the first step already delivers
    // a row.
    if (m_state == State::Ready)
        execute();
    if (m_state == State::Failed) {
        // The state changes and the result moves out before fail throws, so the error is reported
        // once and a further step returns false.
        m_state = State::Done;
        const Result failure = std::move(m_current);
        m_driver.session().fail(failure.get(), m_t.sql);
    }
    if (m_state == State::Buffered) {
        // With three rows m_currentRow goes from -1 to 0, 1 and 2; then 2 + 1 is not below 3 and
        // the next result read ahead is taken.
        if (m_current && m_currentRow + 1 < PQntuples(m_current.get())) {
            ++m_currentRow;
            return true;
        }
        if (takeBuffered())
            return true;
        m_state = State::Done;
        m_current.reset();
        return false;
    }
    if (m_state != State::Streaming)
        return false;
    PgSession& session = m_driver.session();
    Result r(PQgetResult(session.handle()));
    if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
        m_current = std::move(r);
        m_currentRow = 0;
        return true;
    }
    if (r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0) {
        // A few rows in one result: the session is free once its end is read.
        while (PGresult* more = PQgetResult(session.handle()))
            PQclear(more);
        m_driver.forget(this);
        m_current = std::move(r);
        m_currentRow = 0;
        m_state = State::Buffered;
        return true;
    }
    // The end of the rows (or a failure): libpq wants every result read.
    while (PGresult* more = PQgetResult(session.handle()))
        PQclear(more);
    m_state = State::Done;
    m_driver.forget(this);
    m_current.reset();
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        session.fail(r.get(), m_t.sql);
    return false;
}

// Starts on row 0 of the oldest result; any further rows in it are then counted through by step.
bool PgStatement::takeBuffered()
{
    if (m_buffered.empty())
        return false;
    m_current = std::move(m_buffered.front());
    m_buffered.pop_front();
    m_currentRow = 0;
    return true;
}

// Reads the rest of a stream into m_buffered, in order, and so frees the session. The empty
// closing result is dropped. An error is thrown only after the state is settled, so the rows that
// arrived before it can still be stepped through.
void PgStatement::drain()
{
    if (m_state != State::Streaming)
        return;
    PgSession& session = m_driver.session();
    Result failed;
    while (PGresult* r = PQgetResult(session.handle())) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE || (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0))
            m_buffered.emplace_back(r);
        else if (PQresultStatus(r) == PGRES_TUPLES_OK)
            PQclear(r);
        else
            failed.reset(r);
    }
    m_driver.forget(this);
    m_state = State::Buffered;
    // The row in hand stays readable; the next step takes the first row read ahead.
    if (m_current)
        m_currentRow = PQntuples(m_current.get()) - 1;
    if (failed)
        session.fail(failed.get(), m_t.sql);
}

void PgStatement::finishStream()
{
    // A statement given up midway: what is left is usually only the end of the result (a seek
    // reads one row), so it is read; a long rest is not waited for, the server is told to stop.
    // Inside a transaction it is read whole: a cancelled statement would fail the transaction.
    pg_conn* conn = m_driver.session().handle();
    constexpr int ReadOn = 64;
    const bool mayCancel = !m_driver.inTransaction();
    // Outside a transaction, with 1000 rows left, 64 results are read and then the server is told
    // to stop. Inside one the condition stays true and the loop ends only at the null result.
    for (int i = 0; i < ReadOn || !mayCancel; ++i) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            m_driver.forget(this);
            m_state = State::Done;
            return;
        }
        PQclear(r);
    }
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
    }
    // A cancel is only a request: rows already on their way and the cancelled query's error result
    // must still be read up to null.
    while (PGresult* r = PQgetResult(conn))
        PQclear(r);
    m_driver.forget(this);
    m_state = State::Done;
}

// Without a row in hand the server is asked once to describe the statement, and the answer is
// kept. While the statement's own results are pending no such question can be sent, so the count
// is 0 unless it was described earlier. A statement still waiting for its parameter types also
// gives 0.
int PgStatement::columnCount() const
{
    if (m_current)
        return PQnfields(m_current.get());
    if (!m_described && m_prepared) {
        auto* self = const_cast<PgStatement*>(this);
        m_driver.claim(self);
        if (m_state != State::Streaming)
            self->m_described.reset(PQdescribePrepared(m_driver.session().handle(), m_name.c_str()));
    }
    return m_described ? PQnfields(m_described.get()) : 0;
}

QString PgStatement::columnName(int column) const
{
    // columnCount is called here for its side effect of filling m_described; its number is thrown
    // away.
    const pg_result* r = m_current ? m_current.get() : (columnCount(), m_described.get());
    if (!r || column < 0 || column >= PQnfields(r))
        return {};
    return QString::fromStdString(m_t.spellingOf(PQfname(r, column)));
}

std::int64_t PgStatement::columnInt(int column) const
{
    if (!row() || PQgetisnull(row(), m_currentRow, column))
        return 0;
    const char* v = PQgetvalue(row(), m_currentRow, column);
    if (PQftype(row(), column) == BoolOid)
        return v[0] == 't' ? 1 : 0;
    // Values arrive as text: "12.75" gives 12 and text without leading digits gives 0.
    return std::strtoll(v, nullptr, 10);
}

// The view points into the current result, so it must be used or copied before the next step or
// reset. Booleans become "1" and "0", as SQLite would store them.
std::string_view PgStatement::columnUtf8(int column) const
{
    if (!row() || PQgetisnull(row(), m_currentRow, column))
        return {};
    if (PQftype(row(), column) == BoolOid)
        return PQgetvalue(row(), m_currentRow, column)[0] == 't' ? "1" : "0";
    return {PQgetvalue(row(), m_currentRow, column),
            static_cast<std::size_t>(PQgetlength(row(), m_currentRow, column))};
}

bool PgStatement::columnIsNull(int column) const
{
    // Having no current row counts as NULL, in line with the 0 and the empty text of the other
    // getters.
    return !row() || PQgetisnull(row(), m_currentRow, column);
}

bool PgStatement::columnIsInteger(int column) const
{
    if (columnIsNull(column))
        return false;
    const Oid type = PQftype(row(), column);
    if (type == Int8Oid || type == Int4Oid || type == Int2Oid || type == BoolOid)
        return true;
    // A sum of whole numbers comes as numeric: whole while it has no decimal point.
    return type == NumericOid && !std::strchr(PQgetvalue(row(), m_currentRow, column), '.');
}

QString PgStatement::columnDeclaredType(int column) const
{
    const pg_result* r = m_current ? m_current.get() : (columnCount(), m_described.get());
    // A computed column, such as a sum, belongs to no table and has no declared type.
    if (!r || column < 0 || column >= PQnfields(r) || PQftable(r, column) == InvalidOid)
        return {};
    return m_driver.declaredTypeOf(PQftable(r, column), PQftablecol(r, column));
}

} // namespace gk::engine::server
