#include "engine/server/PgDriver.h"

#include "engine/Error.h"
#include "engine/server/PgStatement.h"
#include "engine/server/RecnoNumbering.h"
#include "engine/server/SqlTranslation.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QStringList>



namespace gk::engine::server {

QString firstWord(const std::string& sql)
{
    static const QRegularExpression word(QStringLiteral("^\\s*([A-Za-z]+)"));
    const auto m = word.match(QString::fromStdString(sql.substr(0, 64)));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool isStructureWord(const QString& word)
{
    return word == QLatin1String("CREATE") || word == QLatin1String("ALTER") || word == QLatin1String("DROP");
}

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

// A name for SQL text the driver writes itself: only the engine's own names reach it.
std::string quoted(const QString& name)
{
    return foldedIdentifier(utf8(name));
}

bool isTransactionControl(const QString& word)
{
    static const QStringList words{QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
                                   QStringLiteral("RELEASE")};
    return words.contains(word);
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
    enrol();
}

PgDriver::~PgDriver()
{
    leave();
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
    if (!m_searchOrder.contains(schema))
        m_searchOrder << schema;
    setSearchPath();
    return schema;
}

void PgDriver::prepareSchema(const QString& schema)
{
    const std::string s = quoted(schema);
    const Result have = m_session.exec("SELECT to_regclass(" + quotedLiteral(s + "." + NamesTable) +
                                       ") IS NOT NULL, " + olderNumberingExists(schema));
    if (PQgetvalue(have.get(), 0, 1)[0] == 't')
        upgradeNumbering(m_session, schema, writerKey(schema));
    if (PQgetvalue(have.get(), 0, 0)[0] == 't')
        return;
    // Names as the program spelt them: the server keeps them in lower case.
    m_session.exec("CREATE TABLE IF NOT EXISTS " + s + "." + NamesTable +
                   " (folded text PRIMARY KEY, spelling text NOT NULL)");
}

void PgDriver::detach(const QString& schema)
{
    claim(nullptr);
    m_attached.remove(schema);
    m_searchOrder.removeAll(schema);
    setSearchPath();
}

void PgDriver::removeDatabase(const QString& path)
{
    claim(nullptr);
    const QString schema = schemaForPath(path);
    m_session.exec("DROP SCHEMA IF EXISTS " + quoted(schema) + " CASCADE");
    structureChanged();
    detach(schema);
}

void PgDriver::setSearchPath()
{
    std::string path;
    for (const QString& schema : m_searchOrder)
        path += (path.empty() ? "" : ", ") + quoted(schema);
    m_session.exec("SET search_path TO " + (path.empty() ? std::string("pg_catalog") : path));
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

std::string PgDriver::nextStatementName()
{
    return "gk" + std::to_string(++m_statements);
}

void PgDriver::letGo(const std::string& sql, const std::string& name)
{
    deallocate(m_prepared.release(sql, name));
}

void PgDriver::structureChanged()
{
    m_declaredTypes.clear();
    deallocate(m_prepared.clear());
}

void PgDriver::deallocate(std::vector<std::string> names)
{
    // One round trip for many: the names are unique, so a late DEALLOCATE harms nothing.
    constexpr std::size_t Batch = 32;
    m_unused.insert(m_unused.end(), names.begin(), names.end());
    if (m_unused.size() < Batch || m_streaming || PQstatus(m_session.handle()) != CONNECTION_OK)
        return;
    std::string sql;
    for (const std::string& n : m_unused)
        sql += "DEALLOCATE " + n + ";";
    m_unused.clear();
    PQclear(PQexec(m_session.handle(), sql.c_str()));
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

void PgDriver::readTogether(const std::vector<StatementDriver*>& reads)
{
    claim(nullptr);
    std::vector<PgStatement*> batch;
    for (StatementDriver* read : reads)
        if (auto* s = dynamic_cast<PgStatement*>(read); s && s->readyToGoTogether())
            batch.push_back(s);
    if (batch.size() < 2)
        return; // one read alone gains nothing; it runs when it is stepped
    pg_conn* conn = m_session.handle();
    if (PQenterPipelineMode(conn) != 1)
        return;
    std::size_t sent = 0;
    while (sent < batch.size() && batch[sent]->sendTogether())
        ++sent;
    // Reads that did not go run on their own when they are stepped, as any read does.
    if (PQpipelineSync(conn) == 1) {
        bool ended = false;
        for (std::size_t i = 0; i < sent; ++i) {
            Result r(PQgetResult(conn));
            if (!r) { // a lost session: the reads fail on their own
                ended = true;
                break;
            }
            while (PGresult* end = PQgetResult(conn)) // a query's results end with a null
                PQclear(end);
            batch[i]->takeTogether(std::move(r));
        }
        while (!ended)
            if (PGresult* r = PQgetResult(conn)) {
                ended = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                PQclear(r);
            } else {
                ended = true;
            }
    }
    PQexitPipelineMode(conn);
}

void PgDriver::forget(PgStatement* self)
{
    if (m_streaming == self)
        m_streaming = nullptr;
}

void PgDriver::checkWritable(const std::string& sql) const
{
    QStringList readOnly;
    for (auto it = m_attached.constBegin(); it != m_attached.constEnd(); ++it)
        if (it.value())
            readOnly << it.key();
    if (readOnly.isEmpty())
        return;
    const auto refuse = [&](const QString& schema) {
        throw SqlError(QStringLiteral("Podatki so samo za branje: shraniti ni mogoče ničesar.\n(%1)").arg(schema),
                       SQLITE_READONLY, QString::fromStdString(sql));
    };
    for (const QString& schema : readOnly)
        if (sql.find(quoted(schema) + ".") != std::string::npos)
            refuse(schema);
    // A table named without its database is the first attached one's that has it.
    static const QRegularExpression unqualified(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+\"([^\"]+)\"(?!\\s*\\.)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = unqualified.match(QString::fromStdString(sql));
    if (!m.hasMatch())
        return;
    auto* self = const_cast<PgDriver*>(this);
    for (const QString& schema : m_searchOrder)
        if (self->storedTableName(schema, m.captured(1))) {
            if (m_attached.value(schema))
                refuse(schema);
            return;
        }
}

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
        extra += u';' + numberingSql(m.captured(1), m.captured(2)).join(u';');
    }
    for (auto it = rename.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        extra += u';' + renumberingSql(m.captured(1), m.captured(3));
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
        sql += (i ? ", (" : "(") + quotedLiteral(t.spellings[i].first) + ", " +
               quotedLiteral(t.spellings[i].second) + ")";
    return sql + " ON CONFLICT DO NOTHING";
}

void PgDriver::exec(const QString& sql)
{
    claim(nullptr);
    const TranslatedSql t = translateSql(sql.toStdString());
    const QString word = firstWord(t.sql);
    if (isTransactionControl(word)) {
        if (word == QLatin1String("BEGIN")) {
            // SQLite's BEGIN IMMEDIATE and EXCLUSIVE take the write lock at once.
            static const QRegularExpression writing(QStringLiteral("^\\s*BEGIN\\s+(IMMEDIATE|EXCLUSIVE)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression sqliteDeferred(QStringLiteral("^\\s*BEGIN\\s+DEFERRED\\b"),
                                                           QRegularExpression::CaseInsensitiveOption);
            if (writing.match(QString::fromStdString(t.sql)).hasMatch())
                beginWriteTransaction();
            else if (sqliteDeferred.match(QString::fromStdString(t.sql)).hasMatch())
                m_session.exec("BEGIN"); // SQLite's word for what the server does anyway
            else
                m_session.exec(t.sql); // as asked: a copy's REPEATABLE READ must stay one
            return;
        }
        // The statements' savepoint is always the innermost: a savepoint of the caller's must
        // not be made inside it, while releasing, rolling back to or ending an outer one ends it
        // as well.
        const bool standing = m_statementSavepoint && PQtransactionStatus(m_session.handle()) == PQTRANS_INTRANS;
        m_statementSavepoint = false;
        // Values set inside what is rolled back are gone on the server too.
        if (word == QLatin1String("ROLLBACK"))
            m_appliedValues.clear();
        try {
            m_session.exec(word == QLatin1String("SAVEPOINT") && standing ? "RELEASE gk_stmt; " + t.sql : t.sql);
        } catch (...) {
            m_appliedValues.clear();
            throw;
        }
        return;
    }
    if (word == QLatin1String("SELECT") || word == QLatin1String("SHOW") || word == QLatin1String("VALUES")) {
        m_session.exec(t.sql); // a read takes no writer's lock
        return;
    }
    checkWritable(t.sql);
    std::string text = withRecnoNumbering(t.sql);
    if (word == QLatin1String("CREATE") || word == QLatin1String("ALTER"))
        text += spellingsSql(t);
    if (isStructureWord(word))
        structureChanged();
    write([&] { return m_session.exec(text); }, word == QLatin1String("INSERT"));
}

std::unique_ptr<StatementDriver> PgDriver::prepare(const QString& sql)
{
    claim(nullptr);
    return std::make_unique<PgStatement>(*this, sql);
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
        sql += ", set_config(" + quotedLiteral(name) + ", " +
               quotedLiteral(value) + ", false)";
    m_session.exec(sql);
    m_appliedValues = std::move(values);
}

void PgDriver::planChecking(bool checking)
{
    // A test's table of a few rows fits one page, which the server rightly reads whole (or
    // gathers through a bitmap and sorts); with those priced out, the plan shows the index it
    // would take for a full table.
    exec(checking ? QStringLiteral("SET enable_seqscan = off; SET enable_bitmapscan = off")
                  : QStringLiteral("RESET enable_seqscan; RESET enable_bitmapscan"));
}

} // namespace gk::engine::server
