/*
 * Keeps a connection's own record of its databases: which schema and path each alias has, which
 * are read-only, the table definitions read so far and the statements kept for reuse. The SQL
 * itself, transactions and catalogue lookups go to the driver. An alias must be attached before
 * its tables can be named, since the schema lookups throw for an unknown one. Definitions stay
 * cached until they are forgotten or the alias is detached, so code that changes a table's
 * structure has to call forgetTableDef or forgetTableDefs afterwards, as createTable does.
 */
#include "engine/Connection.h"

#include "engine/AuditTrail.h"
#include "engine/Error.h"
#include "engine/NameKeys.h"

#include <QFileInfo>

#include <atomic>

namespace gk::engine {

namespace {

// Aliases compare without regard to case, so a lookup in any of the maps has to go through here
// first.
QString normalizedAlias(const QString& alias)
{
    return alias.toUpper();
}

// A folder the user may not write cannot take the journal of a write: such a database is
// opened for reading, so that it can be viewed and every write is refused plainly.
bool onlyReadable(const QFileInfo& file)
{
    // A file that does not exist yet is not read-only, which lets Create make a new one.
    return file.exists() && (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable());
}

} // namespace

Connection::Connection() : Connection(Storage::current()) {}

// makeDriver gets a connection still under construction: members declared after m_driver are not
// initialised while it runs.
Connection::Connection(const Storage& storage) : m_storage(storage), m_driver(makeDriver(*this, storage)) {}

Connection::~Connection()
{
    m_cache.clear(); // statements go before the driver they belong to
    m_driver.reset();
}

void Connection::attach(const QString& path, const QString& alias, OpenMode mode)
{
    const QString key = normalizedAlias(alias);
    if (m_schemaByAlias.contains(key))
        throw EngineError(QStringLiteral("Baza %1 je že odprta.").arg(alias));
    if (mode != OpenMode::Create) {
        if (const std::optional<QString> problem = m_driver->databaseProblem(path))
            throw EngineError(*problem);
    }
    // Either the caller asks for reading only or the file system forces it, even for
    // OpenMode::Create. On a server the path is not tested as a file.
    const bool readOnly = mode == OpenMode::ReadOnly || (!onServer() && onlyReadable(QFileInfo(path)));
    const QString schema = m_driver->attach(path, alias, mode, readOnly);
    m_schemaByAlias.insert(key, schema);
    m_pathByAlias.insert(key, path);
    if (readOnly) {
        m_readOnly.insert(key);
        return; // the journal mode is the writers' business
    }
    if (!onServer()) {
        // WAL needs shared memory, which a network drive does not give; FULL makes a commit durable.
        exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE; PRAGMA %1.synchronous=FULL").arg(quoteIdent(schema)));
    }
    audit::afterAttach(*this, alias);
}

bool Connection::isReadOnly(const QString& alias) const
{
    return m_readOnly.contains(normalizedAlias(alias));
}

// An alias that is not attached is ignored silently, while the main schema is refused, as SQLite
// cannot detach it.
void Connection::detach(const QString& alias)
{
    const QString key = normalizedAlias(alias);
    const QString schema = m_schemaByAlias.value(key);
    if (schema.isEmpty())
        return;
    if (schema == QLatin1String("main"))
        throw EngineError(QStringLiteral("Glavne baze povezave ni mogoče zapreti posebej."));
    // Every cached statement goes, not just this alias's: SQLite refuses to detach a database that
    // a statement is still reading. References obtained from cached() end here too.
    clearStatementCache();
    m_driver->detach(schema);
    m_schemaByAlias.remove(key);
    m_pathByAlias.remove(key);
    m_readOnly.remove(key);
    // The dot ends the alias in the key: detaching DATA removes DATA.X but leaves DATA2.X alone.
    for (auto it = m_defs.begin(); it != m_defs.end();)
        it = it.key().startsWith(key + u'.') ? m_defs.erase(it) : std::next(it);
}

bool Connection::hasDatabase(const QString& alias) const
{
    return m_schemaByAlias.contains(normalizedAlias(alias));
}

// The name comes back quoted, ready to be put into SQL; calls to the driver take unquotedSchema
// instead.
QString Connection::schemaOf(const QString& alias) const
{
    const QString schema = m_schemaByAlias.value(normalizedAlias(alias));
    if (schema.isEmpty())
        throw EngineError(QStringLiteral("Baza %1 ni odprta.").arg(alias));
    return quoteIdent(schema);
}

// Unlike schemaOf, an unknown alias gives an empty path and no exception.
QString Connection::pathOf(const QString& alias) const
{
    return m_pathByAlias.value(normalizedAlias(alias));
}

QStringList Connection::aliases() const
{
    return m_schemaByAlias.keys();
}

QString Connection::qualified(const QString& alias, const QString& table) const
{
    return schemaOf(alias) + u'.' + quoteIdent(table);
}

namespace {
// One count for all connections of the process. Relaxed order is enough for a bare number, but
// seeing it change guarantees nothing about other data written by another thread.
std::atomic<std::uint64_t> processWrites{0};
}

std::uint64_t Connection::writesInProcess()
{
    return processWrites.load(std::memory_order_relaxed);
}

void Connection::noteWrite()
{
    processWrites.fetch_add(1, std::memory_order_relaxed);
}

// The write is counted before the driver runs it, so SQL that then fails has been counted as well.
void Connection::exec(const QString& sql)
{
    noteWrite(); // a structure, a write or a transaction's end alike
    m_driver->exec(sql);
}

// Plan checking is switched on for this one statement and must go off on both ways out, hence the
// catch that rethrows. The statement lives inside the try block, so it is gone before the switch
// is turned back.
QueryPlan Connection::queryPlan(const QString& sql, const QList<Value>& params)
{
    m_driver->planChecking(true);
    QStringList rows;
    try {
        Statement st = prepare(m_driver->explainSql(sql));
        for (int i = 0; i < params.size(); ++i)
            st.bindAny(i + 1, params[i]);
        // Only the last column is kept: in SQLite's EXPLAIN QUERY PLAN that is the readable
        // detail.
        while (st.step())
            rows << st.columnText(st.columnCount() - 1);
    } catch (...) {
        m_driver->planChecking(false);
        throw;
    }
    m_driver->planChecking(false);
    return m_driver->readPlan(rows);
}

// One statement per exact SQL text, reset on each request. Asking for the same text while its
// earlier result is still being read therefore restarts that read. The reference holds until the
// cache is cleared.
Statement& Connection::cached(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<Statement>(*this, sql));
    (*it)->reset();
    return **it;
}

std::int64_t Connection::lastInsertRowid() const
{
    return m_driver->lastInsertRowid();
}

int Connection::changes() const
{
    return m_driver->changes();
}

void Connection::beginWriteTransaction()
{
    m_driver->beginWriteTransaction();
}

bool Connection::inTransaction() const
{
    return m_driver->inTransaction();
}

// The driver gets borrowed pointers, so the statements must outlive the call; those without a
// driver are passed over.
void Connection::readTogether(const std::vector<Statement*>& reads)
{
    std::vector<StatementDriver*> drivers;
    drivers.reserve(reads.size());
    for (Statement* st : reads)
        if (st->m_driver)
            drivers.push_back(st->m_driver.get());
    m_driver->readTogether(drivers);
}

void Connection::holdRead()
{
    m_driver->holdRead();
}

void Connection::releaseRead()
{
    m_driver->releaseRead();
}

// Answers false only for a missing table; an alias that is not attached throws.
bool Connection::tableExists(const QString& alias, const QString& table)
{
    return m_driver->storedTableName(unquotedSchema(alias), table).has_value();
}

QStringList Connection::tables(const QString& alias)
{
    return m_driver->tables(unquotedSchema(alias));
}

// Built from the catalogue on first use and returned as a copy, so changing the result does not
// touch the cache.
TableDef Connection::tableDef(const QString& alias, const QString& table)
{
    const QString key = normalizedAlias(alias) + u'.' + table.toUpper();
    if (auto it = m_defs.constFind(key); it != m_defs.constEnd())
        return *it;
    const QString schema = unquotedSchema(alias);
    TableDef def;
    for (const ConnectionDriver::Column& column : m_driver->columns(schema, table)) {
        FieldDef f;
        if (isEngineColumn(column.name))
            continue;
        if (FieldDef::fromSqlType(column.name, column.type, &f, column.defaultSql))
            def.fields << f;
    }
    // A missing table shows itself by having no fields, and a table whose columns were all skipped
    // above is reported the same way.
    if (def.fields.isEmpty())
        throw EngineError(QStringLiteral("Tabela %1 ne obstaja v bazi %2.").arg(table, alias));
    // The table's real name as stored, whatever the caller's spelling.
    def.name = m_driver->storedTableName(schema, table).value_or(table);
    // Undoes indexName: for table T, the index T$NAZIV becomes the tag NAZIV. Indexes named
    // otherwise are not tags and are left out.
    const QString prefix = def.name + u'$';
    for (const ConnectionDriver::Index& index : m_driver->indexes(schema, def.name)) {
        if (!index.name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        TagDef tag;
        tag.name = index.name.mid(prefix.size());
        tag.primary = index.unique;
        for (const QString& column : index.columns) {
            // A sort key column stands for the field whose name follows the prefix, so the tag
            // lists that field and marks it as ordered by name.
            if (column.startsWith(QLatin1String(SortKeyPrefix), Qt::CaseInsensitive)) {
                tag.fields << column.mid(int(qstrlen(SortKeyPrefix)));
                tag.byName << tag.fields.constLast();
            } else {
                tag.fields << column;
            }
        }
        // A deletion mark in last place becomes a flag, leaving only the real fields in the list.
        // A tag on the mark alone keeps it, since its list would otherwise be empty.
        if (tag.fields.size() > 1 && tag.fields.constLast() == QLatin1String(DeletedColumn)) {
            tag.fields.removeLast();
            tag.withDeletionMark = true;
        }
        def.tags << tag;
    }
    m_defs.insert(key, def);
    return def;
}

void Connection::forgetTableDef(const QString& alias, const QString& table)
{
    m_defs.remove(normalizedAlias(alias) + u'.' + table.toUpper());
}

void Connection::forgetTableDefs()
{
    m_defs.clear();
}

void Connection::clearStatementCache()
{
    ++m_generation;
    m_cache.clear();
}

QString Connection::abandonedMessage()
{
    return QStringLiteral("Čakanje na drugo delovno postajo je prekinjeno: nič ni shranjeno, vneseni podatki ostanejo.");
}

QString Connection::unquotedSchema(const QString& alias) const
{
    const QString schema = m_schemaByAlias.value(normalizedAlias(alias));
    if (schema.isEmpty())
        throw EngineError(QStringLiteral("Baza %1 ni odprta.").arg(alias));
    return schema;
}

// Fields are validated before any SQL is built, and the table, its triggers and its indexes go to
// the driver as one text, the table first because the others refer to it.
void createTable(Connection& c, const QString& alias, const TableDef& def)
{
    for (const FieldDef& f : def.fields)
        f.validate();
    ConnectionDriver& driver = c.driver();
    const QString schema = c.unquotedSchema(alias);
    QStringList columns{driver.recnoColumnSql(), QStringLiteral("\"_del\" INTEGER NOT NULL DEFAULT 0")};
    for (const FieldDef& f : def.fields)
        columns << columnSql(c, alias, f);
    const QStringList byName = def.byNameFields();
    // Each field ordered by name gets a further column for its sort key, which is made from text,
    // so other types are refused before anything is created.
    for (const QString& f : byName) {
        const FieldType type = def.field(f).type;
        if (type != FieldType::Char && type != FieldType::Memo)
            throw EngineError(QStringLiteral("Polje %1 tabele %2 ni besedilo: po nazivu ga ni mogoče urediti.")
                                  .arg(f, def.name));
        columns << namekeys::columnSql(f);
    }
    QString sql = QStringLiteral("CREATE TABLE %1 (%2);").arg(c.qualified(alias, def.name), columns.join(u", "));
    for (const QString& f : byName)
        sql += namekeys::triggerSql(c, alias, def.name, f);
    for (const TagDef& t : def.tags)
        sql += namekeys::indexSql(c, alias, def.name, t, def);
    c.exec(sql);
    // A definition cached for an earlier table of this name would otherwise still be served. This
    // comes before reinstall because makeTriggers builds its trigger bodies from tableDef.
    c.forgetTableDef(alias, def.name);
    // The server keeps the trail's triggers with the table: made with it, they need not be
    // made by a later attach, which would wait for the writers of the whole folder.
    if (c.onServer())
        audit::reinstall(c, alias, def.name);
}

// The default goes with NOT NULL so that SQLite can also add such a column to a table that already
// has rows.
QString columnSql(Connection& c, const QString& alias, const FieldDef& field)
{
    return QStringLiteral("%1 %2 NOT NULL DEFAULT %3")
        .arg(quoteIdent(field.name), c.driver().columnTypeSql(c.unquotedSchema(alias), field.sqlType()),
             field.sqlDefault());
}

// tableDef recognises tags by this same separator, so the two must change together.
QString indexName(const QString& table, const QString& tag)
{
    return table + u'$' + tag;
}

} // namespace gk::engine
