#include "engine/server/PgDriver.h"

#include "engine/Error.h"
#include "engine/server/PgStatement.h"
#include "engine/server/SqlTranslation.h"
#include "engine/server/WriterWait.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QStringList>

#include <mutex>
#include <set>


namespace gk::engine::server {

namespace {

std::uint64_t fnv64(const QByteArray& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

std::string literal(const QString& s)
{
    std::string out = "'";
    for (char c : utf8(s))
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A name for SQL text the driver writes itself: only the engine's own names reach it.
std::string quoted(const QString& name)
{
    return foldedIdentifier(utf8(name));
}

// The first word of a statement, upper-cased.
QString firstWord(const std::string& sql)
{
    static const QRegularExpression word(QStringLiteral("^\\s*([A-Za-z]+)"));
    const auto m = word.match(QString::fromStdString(sql.substr(0, 64)));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool isTransactionControl(const QString& word)
{
    static const QStringList words{QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
                                   QStringLiteral("RELEASE")};
    return words.contains(word);
}

// Every driver of this process, so that a writer can tell a lock held by another window of
// the program on its own thread (which would never be let go while it waits) from another
// station's.
struct Registry {
    std::mutex mutex;
    std::set<const PgDriver*> drivers;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

PgDriver::PgDriver(Connection& owner, const ServerAddress& address) : m_owner(owner), m_session(address)
{
    const Result r = m_session.exec("SELECT datcollate FROM pg_database WHERE datname = current_database()");
    const QString collation = PQntuples(r.get()) ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
    if (collation != QLatin1String("C") && collation != QLatin1String("POSIX"))
        throw EngineError(QStringLiteral("Baza %1 na strežniku razvršča besedilo po pravilih jezika (%2): šifre bi se "
                                         "razvrščale drugače kot v mapah. Bazo ustvarite z LC_COLLATE 'C'.")
                              .arg(address.database, collation));
    m_session.exec("SET client_min_messages = warning");
    std::lock_guard lock(registry().mutex);
    registry().drivers.insert(this);
}

PgDriver::~PgDriver()
{
    {
        std::lock_guard lock(registry().mutex);
        registry().drivers.erase(this);
    }
    if (m_streaming)
        m_streaming->drain();
    if (PQtransactionStatus(m_session.handle()) != PQTRANS_IDLE)
        PQclear(PQexec(m_session.handle(), "ROLLBACK"));
}

QString PgDriver::schemaForPath(const QString& path)
{
    QString base = path;
    if (base.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        base.chop(3);
    QString name = QStringLiteral("gk_");
    for (const QChar c : base.toLower())
        name += c.unicode() < 128 && c.isLetterOrNumber() ? c : u'_';
    // The server keeps 63 bytes of a name: a longer one keeps its beginning and a hash of the whole.
    if (name.size() > 63)
        name = name.left(46) + u'_' + QString::number(fnv64(name.toUtf8()), 16).rightJustified(16, u'0');
    return name;
}

std::int64_t PgDriver::writerKey(const QString& schema)
{
    return static_cast<std::int64_t>(fnv64("gk-writer|" + schema.toUtf8()));
}

QString PgDriver::attach(const QString& path, const QString& alias, OpenMode mode, bool readOnly)
{
    (void)alias;
    claim(nullptr);
    const QString schema = schemaForPath(path);
    if (mode == OpenMode::Create) {
        m_session.exec("CREATE SCHEMA IF NOT EXISTS " + quoted(schema));
    } else if (const std::optional<QString> problem = databaseProblem(path)) {
        throw EngineError(*problem);
    }
    const bool reading = readOnly || mode == OpenMode::ReadOnly;
    if (!reading)
        prepareSchema(schema);
    m_attached.insert(schema, reading);
    return schema;
}

void PgDriver::prepareSchema(const QString& schema)
{
    const std::string s = quoted(schema);
    const Result have = m_session.exec("SELECT to_regclass(" + literal(QString::fromStdString(s) + "." + NamesTable) +
                                       ") IS NOT NULL");
    if (PQgetvalue(have.get(), 0, 0)[0] == 't')
        return;
    // Names as the program spelt them: the server keeps them in lower case.
    m_session.exec("CREATE TABLE IF NOT EXISTS " + s + "." + NamesTable +
                   " (folded text PRIMARY KEY, spelling text NOT NULL)");
}

void PgDriver::detach(const QString& schema)
{
    m_attached.remove(schema);
}

std::optional<QString> PgDriver::databaseProblem(const QString& path) const
{
    const QString schema = schemaForPath(path);
    const std::string s = utf8(schema);
    const char* values[] = {s.c_str()};
    const Result r = const_cast<PgSession&>(m_session).execParams(
        "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, values);
    if (PQntuples(r.get()) > 0)
        return std::nullopt;
    return QStringLiteral("Baza %1 na strežniku ne obstaja (shema %2).").arg(path, schema);
}

bool PgDriver::databaseExists(const QString& path) const
{
    // A schema that an interrupted creation left with no table of the program's holds nothing.
    const std::string s = utf8(schemaForPath(path));
    const std::string names = NamesTable;
    const char* values[] = {s.c_str(), names.c_str()};
    const Result r = const_cast<PgSession&>(m_session).execParams(
        "SELECT 1 FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
        "WHERE n.nspname = $1 AND c.relkind IN ('r', 'v') AND c.relname <> $2 LIMIT 1",
        2, values);
    return PQntuples(r.get()) > 0;
}

void PgDriver::removeDatabase(const QString& path)
{
    m_session.exec("DROP SCHEMA IF EXISTS " + quoted(schemaForPath(path)) + " CASCADE");
}

std::string PgDriver::nextStatementName()
{
    return "gk" + std::to_string(++m_statements);
}

void PgDriver::claim(PgStatement* self)
{
    if (m_streaming && m_streaming != self) {
        PgStatement* other = m_streaming;
        m_streaming = nullptr;
        other->drain();
    }
    const PGTransactionStatusType s = PQtransactionStatus(m_session.handle());
    if (s != PQTRANS_ACTIVE)
        m_transactionWhileBusy = s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

void PgDriver::forget(PgStatement* self)
{
    if (m_streaming == self)
        m_streaming = nullptr;
}

void PgDriver::checkWritable(const std::string& sql) const
{
    for (auto it = m_attached.constBegin(); it != m_attached.constEnd(); ++it)
        if (it.value() && sql.find(quoted(it.key()) + ".") != std::string::npos)
            throw SqlError(QStringLiteral("Podatki so samo za branje: shraniti ni mogoče ničesar.\n(%1)")
                               .arg(it.key()),
                           SQLITE_READONLY, QString::fromStdString(sql));
}

namespace {

// Record numbers as SQLite gives rowids: max + 1 when an insert leaves the number out. The
// function names its table in static SQL, so that the server plans it once per session.
QString recnoFunctionSql(const QString& schema, const QString& table)
{
    const QString function = schema + u'.' + table.chopped(1) + QStringLiteral("$recno\"");
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $gk$ BEGIN "
                          "IF NEW._recno IS NULL THEN SELECT coalesce(max(_recno), 0) + 1 INTO NEW._recno FROM %2.%3; "
                          "END IF; PERFORM set_config('gk.recno', NEW._recno::text, false); RETURN NEW; END $gk$; "
                          "CREATE OR REPLACE TRIGGER gk_recno BEFORE INSERT ON %2.%3 FOR EACH ROW EXECUTE FUNCTION %1()")
        .arg(function, schema, table);
}

QString doubledQuotes(QString text)
{
    return text.replace(u'\'', QStringLiteral("''"));
}

} // namespace

std::string PgDriver::withRecnoNumbering(const std::string& sql) const
{
    // A table created with the engine's record number gets the trigger that numbers it; a
    // renamed one gets it anew under its new name.
    static const QRegularExpression create(
        QStringLiteral("CREATE\\s+TABLE\\s+(\"[^\"]+\")\\.(\"[^\"]+\")\\s*\\(\\s*\"_recno\" bigint PRIMARY KEY"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rename(
        QStringLiteral("ALTER\\s+TABLE\\s+(\"[^\"]+\")\\.(\"[^\"]+\")\\s+RENAME\\s+TO\\s+(\"[^\"]+\")"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromStdString(sql);
    QString extra;
    for (auto it = create.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        extra += u';' + recnoFunctionSql(m.captured(1), m.captured(2));
    }
    for (auto it = rename.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString schema = m.captured(1), table = m.captured(3);
        extra += QStringLiteral(";DO $gkdo$ BEGIN IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass('%1') "
                                "AND tgname = 'gk_recno') THEN EXECUTE '%2'; END IF; END $gkdo$")
                     .arg(doubledQuotes(schema + u'.' + table),
                          doubledQuotes(recnoFunctionSql(schema, table).section(QStringLiteral("; CREATE OR REPLACE TRIGGER"), 0, 0)))
                 + QStringLiteral(";DO $gkdo$ BEGIN IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass('%1') "
                                  "AND tgname = 'gk_recno') THEN EXECUTE '%2'; END IF; END $gkdo$")
                       .arg(doubledQuotes(schema + u'.' + table),
                            doubledQuotes(QStringLiteral("CREATE OR REPLACE TRIGGER") +
                                          recnoFunctionSql(schema, table).section(QStringLiteral("; CREATE OR REPLACE TRIGGER"), 1)));
    }
    if (extra.isEmpty())
        return sql;
    std::string out = sql;
    while (!out.empty() && (out.back() == ';' || std::isspace(static_cast<unsigned char>(out.back()))))
        out.pop_back();
    return out + extra.toStdString();
}

std::string PgDriver::spellingsSql(const TranslatedSql& t) const
{
    // The names a structure statement gives are kept as written, for the catalogue to give back.
    static const QRegularExpression qualifiedName(QStringLiteral("(\"[a-z0-9_]+\")\\.\""));
    const auto m = qualifiedName.match(QString::fromStdString(t.sql));
    if (t.spellings.empty() || !m.hasMatch())
        return {};
    std::string sql = ";INSERT INTO " + m.captured(1).toStdString() + "." + NamesTable + " VALUES ";
    for (std::size_t i = 0; i < t.spellings.size(); ++i)
        sql += (i ? ", (" : "(") + literal(QString::fromStdString(t.spellings[i].first)) + ", " +
               literal(QString::fromStdString(t.spellings[i].second)) + ")";
    return sql + " ON CONFLICT DO NOTHING";
}

void PgDriver::exec(const QString& sql)
{
    claim(nullptr);
    const TranslatedSql t = translateSql(sql.toStdString());
    const QString word = firstWord(t.sql);
    if (isTransactionControl(word)) {
        if (word == QLatin1String("BEGIN")) {
            m_session.exec(t.sql);
            return;
        }
        releaseStatementSavepoint();
        if (word == QLatin1String("ROLLBACK"))
            m_appliedValues.clear();
        try {
            m_session.exec(t.sql);
        } catch (...) {
            m_appliedValues.clear();
            throw;
        }
        afterTransactionControl(t.sql);
        return;
    }
    checkWritable(t.sql);
    std::string text = withRecnoNumbering(t.sql);
    if (word == QLatin1String("CREATE") || word == QLatin1String("ALTER")) {
        text += spellingsSql(t);
        m_declaredTypes.clear();
    } else if (word == QLatin1String("DROP")) {
        m_declaredTypes.clear();
    }
    write([&] { return m_session.exec(text); }, word == QLatin1String("INSERT"));
}

std::unique_ptr<StatementDriver> PgDriver::prepare(const QString& sql)
{
    claim(nullptr);
    return std::make_unique<PgStatement>(*this, sql);
}

void PgDriver::write(const std::function<Result()>& run, bool isInsert)
{
    if (inTransaction()) {
        m_session.exec(m_statementSavepoint ? "RELEASE gk_stmt; SAVEPOINT gk_stmt" : "SAVEPOINT gk_stmt");
        m_statementSavepoint = true;
        try {
            applySessionValues();
            Result r = run();
            noteDone(r.get(), isInsert);
        } catch (const SqlError&) {
            if (PQstatus(m_session.handle()) == CONNECTION_OK)
                PQclear(PQexec(m_session.handle(), "ROLLBACK TO gk_stmt"));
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
        PQclear(PQexec(m_session.handle(), "ROLLBACK"));
        m_statementSavepoint = false;
        m_appliedValues.clear();
        throw;
    }
}

void PgDriver::applySessionValues()
{
    if (!m_sessionValues)
        return;
    auto values = m_sessionValues();
    if (values == m_appliedValues)
        return;
    // Session-wide (not local): they hold beyond this transaction once it commits.
    std::string sql = "SELECT true";
    for (const auto& [name, value] : values)
        sql += ", set_config(" + literal(QString::fromStdString(name)) + ", " +
               literal(QString::fromStdString(value)) + ", false)";
    m_session.exec(sql);
    m_appliedValues = std::move(values);
}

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
    if (m_statementSavepoint && PQtransactionStatus(m_session.handle()) == PQTRANS_INTRANS)
        m_session.exec("RELEASE gk_stmt");
    m_statementSavepoint = false;
}

void PgDriver::afterTransactionControl(const std::string&)
{
    if (PQtransactionStatus(m_session.handle()) == PQTRANS_IDLE)
        m_statementSavepoint = false;
}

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
    if (!m_writerLocksHeld || PQtransactionStatus(m_session.handle()) == PQTRANS_IDLE)
        return false;
    const ServerAddress &mine = m_session.address(), &theirs = other.m_session.address();
    if (mine.host != theirs.host || mine.port != theirs.port || mine.database != theirs.database)
        return false;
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
    return s == PQTRANS_ACTIVE ? m_transactionWhileBusy : s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

void PgDriver::beginWriteTransaction()
{
    claim(nullptr);
    QStringList writable;
    for (auto it = m_attached.constBegin(); it != m_attached.constEnd(); ++it)
        if (!it.value())
            writable << it.key();
    // In one fixed order, and all or none: two stations never hold a part each and wait.
    std::string locks = "SELECT true";
    for (const QString& schema : writable)
        locks += " AND pg_try_advisory_xact_lock(" + std::to_string(writerKey(schema)) + ")";
    WriterWait wait(m_owner);
    for (int attempt = 0;; ++attempt) {
        m_session.exec("BEGIN");
        Result r;
        try {
            r = m_session.exec(locks);
        } catch (...) {
            PQclear(PQexec(m_session.handle(), "ROLLBACK"));
            throw;
        }
        if (PQgetvalue(r.get(), 0, 0)[0] == 't') {
            m_writerLocksHeld = true;
            m_writerThread = std::this_thread::get_id();
            return;
        }
        m_session.exec("ROLLBACK");
        if (sameThreadWritesHere())
            throw SqlError(QStringLiteral("Tabelo je zaklenilo drugo okno tega programa: baza je zaklenjena"),
                           SQLITE_BUSY, QString::fromStdString(locks));
        wait.beforeRetry(attempt);
    }
}

} // namespace gk::engine::server
