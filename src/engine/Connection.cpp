#include "engine/Connection.h"

#include "engine/DatabaseFile.h"
#include "engine/Error.h"
#include "engine/NameKeys.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <mutex>
#include <random>
#include <unistd.h>
#include <set>
#include <thread>

namespace gk::engine {

namespace {

// Every live connection of this process, so a wait can tell a lock held by another window
// of the program (which would never be let go while we wait on the same thread) from one
// held by another workstation.
struct Registry {
    std::mutex mutex;
    std::set<const Connection*> connections;
    std::uint64_t serials = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

QString normalizedAlias(const QString& alias)
{
    return alias.toUpper();
}

QStringList attachedFiles(sqlite3* db)
{
    QStringList files;
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db, i);
        if (!name)
            break;
        const char* file = sqlite3_db_filename(db, name);
        if (file && *file)
            files << QString::fromUtf8(file);
    }
    return files;
}

} // namespace

int busyHandler(void* self, int attempt)
{
    return static_cast<Connection*>(self)->onBusy(attempt);
}

// ---------------------------------------------------------------- Connection

Connection::Connection()
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.connections.insert(this);
    m_serial = ++r.serials;
}

Connection::~Connection()
{
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.connections.erase(this);
    }
    m_cache.clear();
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

namespace {

// A URI lets ATTACH as well as the first open say whether the file may be created.
QByteArray fileUri(const QString& path, OpenMode mode, bool readOnly)
{
    const char* how = readOnly ? "ro" : mode == OpenMode::Create ? "rwc" : "rw";
    return "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=" + how;
}

// A folder the user may not write cannot take the journal of a write: such a database is
// opened for reading, so that it can be viewed and every write is refused plainly.
bool onlyReadable(const QFileInfo& file)
{
    return file.exists() && (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable());
}

} // namespace

void Connection::attach(const QString& path, const QString& alias, OpenMode mode)
{
    const QString key = normalizedAlias(alias);
    if (m_schemaByAlias.contains(key))
        throw EngineError(QStringLiteral("Baza %1 je že odprta.").arg(alias));
    const QFileInfo file(path);
    if (mode != OpenMode::Create) {
        if (const std::optional<QString> problem = databaseFileProblem(path))
            throw EngineError(*problem);
    }
    const bool readOnly = mode == OpenMode::ReadOnly || onlyReadable(file);
    const QByteArray uri = fileUri(path, mode, readOnly);
    QString schema;
    if (!m_db) {
        const int flags = SQLITE_OPEN_URI | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = QStringLiteral("Baze %1 ni mogoče odpreti: %2")
                                    .arg(path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw SqlError(msg, rc);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, &busyHandler, this);
        // A write transaction's end, however it ends, gives the next writer its turn.
        sqlite3_commit_hook(m_db, [](void* q) { static_cast<WriterQueue*>(q)->ended(); return 0; }, &m_writers);
        sqlite3_rollback_hook(m_db, [](void* q) { static_cast<WriterQueue*>(q)->ended(); }, &m_writers);
        schema = QStringLiteral("main");
    } else {
        schema = alias;
        Statement st(*this, QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdent(schema));
        st.bindText(1, QString::fromUtf8(uri));
        st.run();
    }
    m_schemaByAlias.insert(key, schema);
    m_pathByAlias.insert(key, path);
    if (readOnly) {
        m_readOnly.insert(key);
        return; // the journal mode is the writers' business
    }
    const QString s = quoteIdent(schema);
    // WAL needs shared memory, which a network drive does not give; FULL makes a commit durable.
    exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE; PRAGMA %1.synchronous=FULL").arg(s));
}

bool Connection::isReadOnly(const QString& alias) const
{
    return m_readOnly.contains(normalizedAlias(alias));
}

void Connection::detach(const QString& alias)
{
    const QString key = normalizedAlias(alias);
    const QString schema = m_schemaByAlias.value(key);
    if (schema.isEmpty())
        return;
    if (schema == QLatin1String("main"))
        throw EngineError(QStringLiteral("Glavne baze povezave ni mogoče zapreti posebej."));
    clearStatementCache();
    exec(QStringLiteral("DETACH DATABASE ") + quoteIdent(schema));
    m_schemaByAlias.remove(key);
    m_pathByAlias.remove(key);
    m_readOnly.remove(key);
    for (auto it = m_defs.begin(); it != m_defs.end();)
        it = it.key().startsWith(key + u'.') ? m_defs.erase(it) : std::next(it);
}

bool Connection::hasDatabase(const QString& alias) const
{
    return m_schemaByAlias.contains(normalizedAlias(alias));
}

QString Connection::schemaOf(const QString& alias) const
{
    const QString schema = m_schemaByAlias.value(normalizedAlias(alias));
    if (schema.isEmpty())
        throw EngineError(QStringLiteral("Baza %1 ni odprta.").arg(alias));
    return quoteIdent(schema);
}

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

void Connection::exec(const QString& sql)
{
    if (!m_db)
        throw EngineError(QStringLiteral("Nobena baza ni odprta."));
    releaseRead();
    const QByteArray utf8 = sql.toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &err);
    endWait();
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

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
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

void Connection::beginWriteTransaction()
{
    releaseRead();
    m_writers.setDatabase(QString::fromUtf8(sqlite3_db_filename(m_db, "main")));
    m_writers.beforeBegin();
    for (int attempt = 0;; ++attempt) {
        m_failWhenBusy = true;
        const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        m_failWhenBusy = false;
        if (rc == SQLITE_OK) {
            m_writers.setWaiting(false);
            endWait();
            return;
        }
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); // let go of what was had
        if ((rc & 0xff) == SQLITE_BUSY && releaseOtherReadsOnThisThread())
            continue;
        if ((rc & 0xff) != SQLITE_BUSY || sameThreadHoldsWriteOnSharedFile()) {
            m_writers.setWaiting(false);
            fail(rc, QStringLiteral("BEGIN IMMEDIATE"));
        }
        m_writers.setWaiting(true);
        if (!waitBeforeRetry(attempt)) {
            m_writers.setWaiting(false);
            endWait();
            throw WaitAbandoned(abandonedMessage());
        }
    }
}

bool Connection::inTransaction() const
{
    return m_db && !m_readHeld && !sqlite3_get_autocommit(m_db);
}

void Connection::holdRead()
{
    if (!m_db)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_readHeld) {
        if (now - m_readSince < ReadHold)
            return;
        releaseRead(); // long walks let writers in between
    } else if (!sqlite3_get_autocommit(m_db)) {
        return; // inside a transaction of the callers'
    }
    if (sqlite3_exec(m_db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
        return; // the steps then run as they would without
    m_readHeld = true;
    m_readSince = now;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        const std::uint64_t serial = m_serial;
        QMetaObject::invokeMethod(
            app,
            [this, serial] {
                auto& r = registry();
                {
                    std::lock_guard lock(r.mutex);
                    if (!r.connections.count(this) || m_serial != serial)
                        return;
                }
                releaseRead();
            },
            Qt::QueuedConnection);
    }
}

void Connection::releaseRead()
{
    if (!m_readHeld)
        return;
    m_readHeld = false;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); // only reads: nothing to keep
}

bool Connection::releaseOtherReadsOnThisThread()
{
    std::vector<Connection*> holders;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const Connection* other : r.connections)
            if (other != this && other->m_readHeld && other->m_thread == m_thread)
                holders.push_back(const_cast<Connection*>(other));
    }
    for (Connection* other : holders)
        other->releaseRead();
    return !holders.empty();
}

bool Connection::tableExists(const QString& alias, const QString& table)
{
    Statement st(*this, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type IN ('table','view') AND name = ? "
                                       "COLLATE NOCASE")
                            .arg(schemaOf(alias)));
    st.bindText(1, table);
    return st.step();
}

QStringList Connection::tables(const QString& alias)
{
    Statement st(*this, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                       "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                            .arg(schemaOf(alias)));
    QStringList names;
    while (st.step())
        names << st.columnText(0);
    return names;
}

TableDef Connection::tableDef(const QString& alias, const QString& table)
{
    const QString key = normalizedAlias(alias) + u'.' + table.toUpper();
    if (auto it = m_defs.constFind(key); it != m_defs.constEnd())
        return *it;
    const QString schema = schemaOf(alias);
    TableDef def;
    {
        Statement st(*this, QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoteIdent(table)));
        while (st.step()) {
            const QString name = st.columnText(1);
            FieldDef f;
            if (isEngineColumn(name))
                continue;
            if (FieldDef::fromSqlType(name, st.columnText(2), &f, st.columnText(4)))
                def.fields << f;
        }
    }
    if (def.fields.isEmpty())
        throw EngineError(QStringLiteral("Tabela %1 ne obstaja v bazi %2.").arg(table, alias));
    {
        // The table's real name as stored, whatever the caller's spelling.
        Statement st(*this, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE")
                                .arg(schema));
        st.bindText(1, table);
        def.name = st.step() ? st.columnText(0) : table;
    }
    Statement list(*this, QStringLiteral("PRAGMA %1.index_list(%2)").arg(schema, quoteIdent(def.name)));
    const QString prefix = def.name + u'$';
    QList<TagDef> tags;
    while (list.step()) {
        const QString index = list.columnText(1);
        if (!index.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        TagDef tag;
        tag.name = index.mid(prefix.size());
        tag.primary = list.columnInt(2) != 0;
        Statement info(*this, QStringLiteral("PRAGMA %1.index_info(%2)").arg(schema, quoteIdent(index)));
        while (info.step()) {
            const QString column = info.columnText(2);
            if (column.startsWith(QLatin1String(SortKeyPrefix))) {
                tag.fields << column.mid(int(qstrlen(SortKeyPrefix)));
                tag.byName << tag.fields.constLast();
            } else {
                tag.fields << column;
            }
        }
        tags.prepend(tag); // index_list lists the newest first
    }
    def.tags = tags;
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

void Connection::fail(int code, const QString& sql)
{
    const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateKeyError(QStringLiteral("Šifra že obstaja (%1).").arg(text), code, sql);
    if ((code & 0xff) == SQLITE_BUSY && m_abandoned) {
        m_abandoned = false;
        throw WaitAbandoned(abandonedMessage());
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
        throw SqlError(QStringLiteral("Tabelo je zaklenilo drugo okno tega programa: %1").arg(text), code, sql);
    case SQLITE_READONLY:
        throw SqlError(QStringLiteral("Podatki so samo za branje: shraniti ni mogoče ničesar.\n(%1)").arg(text), code,
                       sql);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        throw SqlError(damageMessage(attachedFiles(m_db), text), code, sql);
    case SQLITE_FULL:
        throw SqlError(QStringLiteral("Disk je poln: podatkov ni bilo mogoče zapisati, nič ni shranjeno. Sprostite "
                                      "prostor in poskusite znova.\n(%1)")
                           .arg(text),
                       code, sql);
    case SQLITE_IOERR:
        throw SqlError(QStringLiteral("Napaka pri branju ali pisanju datoteke baze: nič ni shranjeno. Preverite disk "
                                      "ali omrežno povezavo.\n(%1)")
                           .arg(text),
                       code, sql);
    case SQLITE_CANTOPEN:
        throw SqlError(QStringLiteral("Datoteke baze ni mogoče odpreti: preverite, ali je mapa dosegljiva.\n(%1)")
                           .arg(text),
                       code, sql);
    default:
        throw SqlError(QStringLiteral("Napaka baze: %1").arg(text), code, sql);
    }
}

void Connection::endWait()
{
    if (m_waitShown) {
        m_waitShown = false;
        if (m_observer)
            m_observer->waitEnded();
    }
}

int Connection::onBusy(int attempt)
{
    // Waiting here for a lock that this very thread holds through another connection would
    // never end: give up at once and let the caller report it.
    if (releaseOtherReadsOnThisThread())
        return 1; // a read of this program's own was in the way: try again at once
    if (m_failWhenBusy || sameThreadHoldsWriteOnSharedFile())
        return 0;
    if (!waitBeforeRetry(attempt)) {
        m_abandoned = true; // SQLite reports it busy; fail() tells it as abandoned
        return 0;
    }
    return 1;
}

bool Connection::waitBeforeRetry(int attempt)
{
    if (attempt == 0) {
        m_waitShown = true;
        if (m_observer)
            m_observer->waitStarted();
    } else if (m_observer && !m_observer->waiting(attempt)) {
        return false;
    }
    std::this_thread::sleep_for(retryPause(attempt));
    return true;
}

std::chrono::microseconds Connection::retryPause(int attempt)
{
    // Short and jittered: a station that has waited long must have as good a chance at the
    // freed lock as one that just arrived, which long pauses (the lucky ones winning again
    // while the others sleep) and pauses in step (all waking at once) both take from it.
    thread_local std::minstd_rand random(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16)));
    const int capMicros = std::min(200 + 100 * attempt, 1000);
    return std::chrono::microseconds(200 + static_cast<int>(random() % static_cast<unsigned>(capMicros)));
}

QString Connection::abandonedMessage()
{
    return QStringLiteral("Čakanje na drugo delovno postajo je prekinjeno: nič ni shranjeno, vneseni podatki ostanejo.");
}

bool Connection::sameThreadHoldsWriteOnSharedFile() const
{
    const QStringList mine = attachedFiles(m_db);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const Connection* other : r.connections) {
        // Only a lock held on this very thread can never be let go while we wait.
        if (other == this || !other->m_db || other->m_thread != m_thread)
            continue;
        if (sqlite3_txn_state(other->m_db, nullptr) != SQLITE_TXN_WRITE)
            continue;
        for (const QString& f : attachedFiles(other->m_db))
            if (mine.contains(f))
                return true;
    }
    return false;
}

void createTable(Connection& c, const QString& alias, const TableDef& def)
{
    for (const FieldDef& f : def.fields)
        f.validate();
    QStringList columns{QStringLiteral("\"_recno\" INTEGER PRIMARY KEY"),
                        QStringLiteral("\"_del\" INTEGER NOT NULL DEFAULT 0")};
    for (const FieldDef& f : def.fields)
        columns << QStringLiteral("%1 %2 NOT NULL DEFAULT %3").arg(quoteIdent(f.name), f.sqlType(), f.sqlDefault());
    const QStringList byName = def.byNameFields();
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
    c.forgetTableDef(alias, def.name);
}

QString indexName(const QString& table, const QString& tag)
{
    return table + u'$' + tag;
}

} // namespace gk::engine
