/*
 * Copies databases table by table from one storage to another within a single transaction on the
 * target, and commits only when both sides compare equal. The StorageMove constructor attaches and
 * locks the source, fixes its state in a read transaction and opens the target's write
 * transaction. After that copy() recreates the tables and carries the rows, check() compares the
 * two sides and commit() makes the result lasting. The calls must come in that order, because
 * copy() gathers the source figures that check() reads, and commit() looks at the outcome of the
 * check. Without a commit the destructor rolls back and deletes the files the move created.
 */
#include "domain/maintenance/StorageMove.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/TablesInUse.h"
#include "schema/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <vector>

namespace gk::domain {

using engine::Connection;
using engine::FieldDef;
using engine::TableDef;
using engine::Value;

namespace {

// Rows read from the source at a time: the copy holds no more than this in memory, and each
// read is one seek on the record number.
constexpr int BatchRows = 2000;
// Rows per INSERT statement, within every storage's limit on parameters.
constexpr int ParametersPerInsert = 8000;

// How a stored column is carried over.
enum class Carry { Integer, SortKey, Field };

// One column of a target table and the way its value travels. `field` is filled in only for
// Carry::Field; the other two kinds are read and bound without a definition.
struct Column {
    QString name;
    Carry carry = Carry::Field;
    FieldDef field;
};

// Asks the target's driver which columns the newly created table has, so the engine's own columns
// come along with the declared fields. The order of this list is shared by the SELECT, the INSERT
// and the cells of each Row, so none of them may be reordered alone.
QList<Column> columnsOf(Connection& target, const QString& alias, const TableDef& def)
{
    QList<Column> out;
    for (const engine::ConnectionDriver::Column& c :
         target.driver().columns(target.unquotedSchema(alias), def.name)) {
        Column col;
        col.name = c.name;
        if (c.name.compare(QLatin1String(engine::RecnoColumn), Qt::CaseInsensitive) == 0
            || c.name.compare(QLatin1String(engine::DeletedColumn), Qt::CaseInsensitive) == 0)
            col.carry = Carry::Integer;
        else if (c.name.startsWith(QLatin1String(engine::SortKeyPrefix), Qt::CaseInsensitive))
            col.carry = Carry::SortKey;
        else
            col.field = def.field(c.name);
        out << col;
    }
    return out;
}

// A column of the source that the engine does not declare would be lost on the way: such a
// table is not moved at all rather than moved without it.
void refuseUnknownColumns(Connection& source, const QString& alias, const TableDef& def, const QList<Column>& known)
{
    for (const engine::ConnectionDriver::Column& c :
         source.driver().columns(source.unquotedSchema(alias), def.name)) {
        // Names that differ only in case count as the same column, as they do in columnsOf().
        const bool carried = std::any_of(known.begin(), known.end(), [&](const Column& k) {
            return k.name.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        if (!carried)
            throw engine::EngineError(
                QStringLiteral("Tabela %1.%2 ima stolpec %3 z vrsto %4, ki je program ne pozna: prenos ni mogoč.")
                    .arg(alias, def.name, c.name, c.type));
    }
}

QString quotedList(const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << engine::quoteIdent(c.name);
    return names.join(u", ");
}

// Reads cell `i` by the column's kind and must stay the mirror of bindCell(): what one reads, the
// other has to be able to write. A null sort key stays null here instead of turning into empty
// text.
Value readCell(const engine::Statement& st, int i, const Column& c)
{
    switch (c.carry) {
    case Carry::Integer:
        return Value::integer(st.columnInt(i));
    case Carry::SortKey:
        return st.columnIsNull(i) ? Value() : Value(st.columnText(i));
    case Carry::Field:
        return st.column(i, c.field);
    }
    return {};
}

void bindCell(engine::Statement& st, int index, const Column& c, const Value& v)
{
    switch (c.carry) {
    case Carry::Integer:
        st.bindInt(index, v.toInteger());
        return;
    case Carry::SortKey:
        if (v.isNull())
            st.bindNull(index);
        else
            st.bindText(index, v.toText());
        return;
    case Carry::Field:
        st.bindStored(index, c.field, v);
        return;
    }
}

using Row = std::vector<Value>;

// Writes `count` rows starting at `from` with one INSERT of many rows; `count` must be at least 1
// and stay within `rows`. The SQL text depends on the table, the columns and the count alone, so
// pieces of equal size share one cached statement. Two rows of three columns give VALUES (?, ?,
// ?), (?, ?, ?), bound 1 to 6 row after row.
void insertRows(Connection& target, const QString& into, const QList<Column>& columns, const std::vector<Row>& rows,
                std::size_t from, std::size_t count)
{
    const QString one = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u", ") + u')';
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(into, quotedList(columns), QStringList(qsizetype(count), one).join(u", "));
    engine::Statement& st = target.cached(sql);
    int index = 1;
    for (std::size_t r = from; r < from + count; ++r)
        for (int j = 0; j < columns.size(); ++j)
            bindCell(st, index++, columns[j], rows[r][std::size_t(j)]);
    st.run();
}

} // namespace

QList<MovedDatabase> installationDatabases(const engine::Storage& source, const QString& installationFolder,
                                           const QString& ledgerFolder, const QString& sifrantiPath,
                                           SharedDatabases shared)
{
    using schema::Database;
    struct Wanted {
        QString alias;
        QString path;
        bool required;
    };
    const QString obresti = QString::fromLatin1(schema::ObrestiName);
    const QString poda = QString::fromLatin1(schema::PodaName);
    QList<Wanted> wanted{
        {schema::databaseName(Database::Gk), schema::databaseFile(ledgerFolder, Database::Gk), true},
        {schema::databaseName(Database::Kpi), schema::databaseFile(ledgerFolder, Database::Kpi), true},
        {obresti, schema::databaseFile(ledgerFolder, obresti), false},
    };
    if (shared == SharedDatabases::Moved)
        wanted << Wanted{schema::databaseName(Database::Sifranti), sifrantiPath, true}
               << Wanted{poda, schema::databaseFile(installationFolder, poda), true};
    Connection c(source);
    QList<MovedDatabase> out;
    for (const Wanted& w : wanted) {
        // The driver answers with a message when the database cannot be used. For a required one
        // that message becomes the error, while OBRESTI, the only optional one, is left out of the
        // list.
        const std::optional<QString> problem = c.driver().databaseProblem(w.path);
        if (problem && w.required)
            throw engine::EngineError(*problem);
        if (!problem)
            out << MovedDatabase{w.alias, w.path, w.path};
    }
    return out;
}

bool holdsDatabase(const engine::Storage& storage, const QString& path)
{
    Connection c(storage);
    if (c.driver().databaseProblem(path))
        return false;
    // Opened for writing: SQLite takes back what a killed writer left only so.
    const QString alias = QStringLiteral("CILJ");
    c.attach(path, alias);
    return !c.tables(alias).isEmpty();
}

// One side's connection and what belongs to it; the locks and the table lists are filled for the
// source only. Members are destroyed in reverse order, so `locks` goes before the connection it
// was taken on: keep it declared after `c`.
struct StorageMove::Side {
    explicit Side(const engine::Storage& storage) : c(storage) {}
    Connection c;
    std::unique_ptr<engine::TablesInUse> locks;
    QHash<QString, QStringList> tables; // by alias, the source's tables
    QList<TableFigures> figures;
};

StorageMove::StorageMove(const engine::Storage& from, const engine::Storage& to,
                         const QList<MovedDatabase>& databases, const QString& holder, const SourceUse& sourceUse)
    : m_source(std::make_unique<Side>(from)), m_target(std::make_unique<Side>(to)), m_databases(databases)
{
    try {
        QList<QPair<QString, QString>> held;
        for (const MovedDatabase& db : databases) {
            if (const std::optional<QString> problem = m_source->c.driver().databaseProblem(db.source))
                throw RefusedMove{{*problem, {}}};
            m_source->c.attach(db.source, db.alias, engine::OpenMode::ReadOnly);
            QStringList& tables = m_source->tables[db.alias];
            // The audit trail's own tables are left out here, and with that out of both the
            // locking and the copying.
            for (const QString& t : m_source->c.tables(db.alias))
                if (!engine::audit::isTrailTable(t))
                    tables << t;
            for (const QString& t : tables) {
                const bool callers = std::any_of(sourceUse.heldByCaller.begin(), sourceUse.heldByCaller.end(),
                                                 [&](const QPair<QString, QString>& h) {
                                                     return h.first.compare(db.alias, Qt::CaseInsensitive) == 0
                                                            && h.second.compare(t, Qt::CaseInsensitive) == 0;
                                                 });
                if (!callers)
                    held << qMakePair(db.alias, t);
            }
        }
        // Taken once all sources are attached and before the transaction begins, so under
        // exclusive use the state that gets fixed is one nobody else is still changing.
        try {
            m_source->locks = std::make_unique<engine::TablesInUse>(m_source->c, held, sourceUse.use, holder);
        } catch (const engine::LockError& e) {
            if (!sourceUse.refuseAsMove)
                throw;
            // As a RefusedMove this reaches the caller of moveInstallation() as a refusal in the
            // result; the bare LockError would pass through it as an exception.
            throw RefusedMove{{QStringLiteral("Namestitve ni mogoče prenesti, dokler kdo dela z njo: ") + e.message(), {}}};
        }
        // The source stays one state from the first read to the check, also while others write
        // (a server's default would let each statement see the commits made meanwhile).
        m_source->c.exec(from.isServer() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                         : QStringLiteral("BEGIN"));
        // The server takes the transaction's snapshot at its first statement, not at BEGIN: taken
        // now, before anything else can happen in between.
        if (from.isServer())
            m_source->c.exec(QStringLiteral("SELECT 1"));

        for (const MovedDatabase& db : databases) {
            if (!to.isServer()) {
                const QString folder = QFileInfo(db.target).absolutePath();
                if (!QDir().mkpath(folder))
                    throw RefusedMove{{QStringLiteral("Mape %1 ni mogoče ustvariti.").arg(QDir::toNativeSeparators(folder)), {}}};
                const QString trail = QDir(folder).filePath(QString::fromLatin1(engine::audit::TrailFileName));
                // Noted before the attach below, which opens the database with OpenMode::Create:
                // afterwards a new file could not be told from one that was there before.
                // Databases in the same folder share one trail file, so it is listed only once.
                for (const QString& f : {db.target, trail})
                    if (!QFileInfo::exists(f) && !m_created.contains(f))
                        m_created << f;
            }
            m_target->c.attach(db.target, db.alias, engine::OpenMode::Create);
            // An empty database is what an interrupted move leaves: it is taken over.
            if (!m_target->c.tables(db.alias).isEmpty())
                throw RefusedMove{{QStringLiteral("Na cilju baza %1 že obstaja (%2): prenos je ne prepiše.")
                                       .arg(db.alias, QDir::toNativeSeparators(db.target)),
                                   {}}};
        }
        // Drops the names that still have no file, so that removeCreated() deletes only files that
        // appeared during the attaching.
        for (auto it = m_created.begin(); it != m_created.end();)
            it = QFileInfo::exists(*it) ? std::next(it) : m_created.erase(it);
        m_target->c.beginWriteTransaction();
    } catch (...) {
        // A constructor that throws does not get its destructor run, so the clean-up is done here.
        // Both connections are closed before the files are removed, since Windows does not
        // normally delete a file that is open.
        m_target.reset();
        m_source.reset();
        removeCreated();
        throw;
    }
}

StorageMove::~StorageMove()
{
    // SQLite can end a transaction by itself after some errors, a full disk for one, and ROLLBACK
    // without a transaction is an error, so the state is asked for first.
    if (!m_committed && m_target->c.inTransaction()) {
        try {
            m_target->c.exec(QStringLiteral("ROLLBACK"));
        } catch (const engine::EngineError&) {
            // Closing the connection below rolls back all the same.
        }
    }
    m_target.reset();
    m_source.reset();
    if (!m_committed)
        removeCreated();
}

// SQLite names its rollback journal after the database file with "-journal" appended, so a
// leftover one goes too. For a server target the list is empty and nothing is removed.
void StorageMove::removeCreated()
{
    for (const QString& f : m_created) {
        QFile::remove(f);
        QFile::remove(f + QStringLiteral("-journal"));
    }
}

Connection& StorageMove::target()
{
    return m_target->c;
}

// To be called once per object: the figures are appended to the source's list, and each table is
// created anew on the target.
void StorageMove::copy(const MoveProgress& progress)
{
    Connection& source = m_source->c;
    Connection& target = m_target->c;
    // The rows arrive as they were stored; the trail of the new place starts with the move.
    engine::audit::Suspended quiet(target);
    for (const MovedDatabase& db : m_databases) {
        for (const QString& table : m_source->tables.value(db.alias)) {
            const TableDef def = source.tableDef(db.alias, table);
            // Taken in the same source transaction as the batches below, so the figures describe
            // exactly the rows that are copied.
            const TableFigures figures = tableFigures(source, db.alias, def);
            m_source->figures << figures;
            engine::createTable(target, db.alias, def);
            const QList<Column> columns = columnsOf(target, db.alias, def);
            refuseUnknownColumns(source, db.alias, def, columns);

            // Each batch continues after the last record number read, so gaps in the numbering do
            // no harm. With rows 1 to 4500 the parameter is 0, 2000 and 4000 for batches of 2000,
            // 2000 and 500 rows; the fourth read, from 4500, finds nothing and ends the loop.
            engine::Statement read = source.prepare(
                QStringLiteral("SELECT %1 FROM %2 WHERE \"_recno\" > ? ORDER BY \"_recno\" LIMIT %3")
                    .arg(quotedList(columns), source.qualified(db.alias, def.name))
                    .arg(BatchRows));
            // The search has no end test: it relies on every table the engine creates having the
            // record number column.
            int recnoAt = 0;
            while (columns[recnoAt].name.compare(QLatin1String(engine::RecnoColumn), Qt::CaseInsensitive) != 0)
                ++recnoAt;
            const QString into = target.qualified(db.alias, def.name);
            // With 30 columns this gives 8000 / 30 = 266 rows, so a full batch of 2000 goes out as
            // seven inserts of 266 and one of 138. The lower bound of 1 keeps the slicing loop
            // moving when a table has more columns than the limit.
            const std::size_t perInsert = std::size_t(std::max<qsizetype>(1, ParametersPerInsert / columns.size()));
            std::vector<Row> rows;
            rows.reserve(BatchRows);
            std::int64_t last = 0;
            std::int64_t done = 0;
            // Told once with nothing done, so a table without rows is reported as well.
            TableProgress step{db.alias, def.name, 0, figures.rows};
            if (progress)
                progress(step);
            for (;;) {
                rows.clear();
                // SQLite takes no new parameter on a statement that has been stepped and not
                // reset.
                read.reset();
                read.bindInt(1, last);
                while (read.step()) {
                    Row row;
                    row.reserve(std::size_t(columns.size()));
                    for (int j = 0; j < columns.size(); ++j)
                        row.push_back(readCell(read, j, columns[j]));
                    rows.push_back(std::move(row));
                }
                if (rows.empty())
                    break;
                last = rows.back()[std::size_t(recnoAt)].toInteger();
                for (std::size_t from = 0; from < rows.size(); from += perInsert)
                    insertRows(target, into, columns, rows, from, std::min(perInsert, rows.size() - from));
                done += std::int64_t(rows.size());
                if (progress) {
                    step.done = done;
                    progress(step);
                }
            }
        }
    }
}

// Reads the target through the connection that wrote it, since the uncommitted rows are visible to
// no other. It lists the tables found there rather than those the source had, and every call
// replaces the outcome commit() relies on.
MoveComparison StorageMove::check()
{
    QList<TableFigures> onTarget;
    for (const MovedDatabase& db : m_databases)
        for (const QString& table : m_target->c.tables(db.alias))
            onTarget << tableFigures(m_target->c, db.alias, m_target->c.tableDef(db.alias, table));
    const MoveComparison result = compareFigures(m_source->figures, onTarget);
    m_checked = result.equal();
    return result;
}

void StorageMove::commit()
{
    // The flag starts out false, so a commit without any check is refused just like one after an
    // unequal check.
    if (!m_checked)
        throw engine::EngineError(QStringLiteral("Prenos ni preverjen: cilj ostane nespremenjen."));
    // A server plans on its statistics, and autovacuum gathers them only some time after a bulk
    // write: until then every query over a moved table would be planned for a handful of rows.
    if (m_target->c.onServer())
        for (const MovedDatabase& db : m_databases)
            for (const QString& table : m_target->c.tables(db.alias))
                m_target->c.exec(QStringLiteral("ANALYZE ") + m_target->c.qualified(db.alias, table));
    m_target->c.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT has succeeded: if it throws, the destructor still treats the move as
    // unfinished and cleans up.
    m_committed = true;
}

// Only RefusedMove becomes a result; other errors go on to the caller. An unequal check returns
// normally with ok() false, and `move` is destroyed at the end of the try block, so the target is
// already rolled back when the caller sees the result.
MoveResult moveInstallation(const engine::Storage& from, const engine::Storage& to,
                            const QList<MovedDatabase>& databases, const MoveProgress& progress)
{
    MoveResult result;
    try {
        StorageMove move(from, to, databases);
        move.copy(progress);
        result.check = move.check();
        if (result.check.equal())
            move.commit();
    } catch (const RefusedMove& r) {
        result.refusal = r.refusal;
    }
    return result;
}

} // namespace gk::domain
