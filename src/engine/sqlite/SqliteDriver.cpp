/*
 * Carries the engine's database calls to one SQLite handle, opened by the first attach() and
 * joined by later files, and turns result codes into the engine's exceptions through fail().
 * Drivers enter a process-wide registry, where a busy one finds the other connections of its
 * thread: their held reads are let go, while their write on a common file ends the wait. Waits run
 * in SQLite's busy handler or, for BEGIN IMMEDIATE, in a loop of the driver's own. A read held by
 * holdRead() spans statements and is dropped before exec() or a write. Statements refer to their
 * driver, so it must outlive them.
 */
#include "engine/sqlite/SqliteDriver.h"

#include "engine/AuditTrail.h"

#include "engine/Connection.h"
#include "engine/DatabaseFile.h"
#include "engine/Error.h"
#include "engine/Field.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <mutex>
#include <random>
#include <set>
#include <unistd.h>

namespace gk::engine {

namespace {

// Every live SQLite driver of this process, so a wait can tell a lock held by another window
// of the program (which would never be let go while we wait on the same thread) from one
// held by another workstation.
struct Registry {
    // Guards both members below, since drivers may live on different threads. It is not recursive:
    // no SQLite call that could reach the busy handler may run under it, because the handler locks
    // it again.
    std::mutex mutex;
    std::set<const SqliteDriver*> drivers;
    // The last serial given out. Numbers start at 1 and are not used again, while the address of a
    // deleted driver may be.
    std::uint64_t serials = 0;
};

Registry& registry()
{
    // Built on first use, so a driver made during static initialisation finds it ready.
    static Registry r;
    return r;
}

// gk_sequence(start): start + 1, start + 2, ... over the rows of one statement, in the order
// they are produced. A bulk INSERT ... SELECT numbers its rows with it, where row_number()
// would first copy every row into a temporary table. `start` must be a constant.
void sequenceFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // SQLite keeps this value between the rows of one statement only for a constant argument. It
    // is null on the first row, and from then on holds the last number given out.
    auto* next = static_cast<sqlite3_int64*>(sqlite3_get_auxdata(ctx, 0));
    if (!next) {
        next = static_cast<sqlite3_int64*>(sqlite3_malloc64(sizeof(sqlite3_int64)));
        if (!next) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        *next = sqlite3_value_int64(argv[0]);
        sqlite3_set_auxdata(ctx, 0, next, sqlite3_free);
        // When memory runs out, SQLite may free the value inside set_auxdata, so the pointer is
        // fetched again and not reused.
        next = static_cast<sqlite3_int64*>(sqlite3_get_auxdata(ctx, 0));
        if (!next) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    // Raised before it is returned: a start of 41 gives 42 to the first row and 43 to the second.
    sqlite3_result_int64(ctx, ++*next);
}

// Paths of the files open on `db`, main first. The temporary and in-memory databases have an empty
// file name and are left out; a null handle gives an empty list.
QStringList attachedFiles(sqlite3* db)
{
    QStringList files;
    if (!db)
        return files;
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

// A URI lets ATTACH as well as the first open say whether the file may be created.
QByteArray fileUri(const QString& path, OpenMode mode, bool readOnly)
{
    // readOnly wins over the mode. Only "rwc" creates a missing file; with "rw" and "ro" the open
    // fails instead.
    const char* how = readOnly ? "ro" : mode == OpenMode::Create ? "rwc" : "rw";
    // Encoding keeps a `?`, `#` or `%` in a file name from being read as part of the URI, while
    // slashes stay: /data/a b?.db becomes file:/data/a%20b%3F.db?mode=rw. The path is made
    // absolute, so it does not hang on the working directory.
    return "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=" + how;
}

} // namespace

// The C entry point SQLite calls when a lock is taken. `attempt` counts from 0 for each wait; a
// result other than 0 makes SQLite try again, and 0 makes the running call return SQLITE_BUSY.
int sqliteBusyHandler(void* self, int attempt)
{
    return static_cast<SqliteDriver*>(self)->onBusy(attempt);
}

// The thread that constructs the driver is noted as its own (m_thread), and the same-thread checks
// rest on that, so construct it on the thread that will use it.
SqliteDriver::SqliteDriver(Connection& owner) : m_owner(owner)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.drivers.insert(this);
    m_serial = ++r.serials;
}

// Leaves the registry first, so that no other driver finds this one while it closes, and gives the
// mutex back before SQLite is called.
SqliteDriver::~SqliteDriver()
{
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.drivers.erase(this);
    }
    if (m_db) {
        // Autocommit is off inside any open transaction, a held read included.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // With statements still unfinalised, close_v2 puts the real closing off until the last of
        // them is gone.
        sqlite3_close_v2(m_db);
    }
}

std::optional<QString> SqliteDriver::databaseProblem(const QString& path) const
{
    return databaseFileProblem(path);
}

bool SqliteDriver::databaseExists(const QString& path) const
{
    return QFileInfo::exists(path);
}

// The rollback journal goes too: left behind, it could be played back into a new database made at
// the same path.
void SqliteDriver::removeDatabase(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Returns the schema name to use from then on. The first database is "main" whatever alias was
// asked for; later ones get their alias.
QString SqliteDriver::attach(const QString& path, const QString& alias, OpenMode mode, bool readOnly)
{
    const QByteArray uri = fileUri(path, mode, readOnly);
    if (!m_db) {
        // A connection lives on the thread that opened it, so SQLite's own locking of every call
        // would only cost (about a twentieth of a long read or write).
        const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX
                          | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The flags are only the upper limit, and the URI's mode narrows them: with "rw" a missing
        // file is not created although SQLITE_OPEN_CREATE is set.
        const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = QStringLiteral("Baze %1 ni mogoče odpreti: %2")
                                    .arg(path, QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
            // SQLite usually hands back a handle even when opening fails, and it must be closed.
            // Setting m_db to null lets the next attach() start again as the first one.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            throw SqlError(msg, rc);
        }
        // fail() needs the extended codes to tell a duplicate key from other broken constraints.
        // From here on, a comparison with a primary code has to mask with 0xff.
        sqlite3_extended_result_codes(m_db, 1);
        // Not marked deterministic, because each call gives another number. SQLITE_DIRECTONLY
        // keeps it out of triggers and views.
        sqlite3_create_function(m_db, "gk_sequence", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, &sequenceFunction,
                                nullptr, nullptr);
        // SQLite keeps the bare pointers to this driver and its m_writers, so the driver must stay
        // at its address while the handle is open.
        sqlite3_busy_handler(m_db, &sqliteBusyHandler, this);
        // A write transaction's end, however it ends, gives the next writer its turn.
        sqlite3_commit_hook(m_db, [](void* q) { static_cast<WriterQueue*>(q)->ended(); return 0; }, &m_writers);
        sqlite3_rollback_hook(m_db, [](void* q) { static_cast<WriterQueue*>(q)->ended(); }, &m_writers);
        return QStringLiteral("main");
    }
    SqliteStatement st(*this, QStringLiteral("ATTACH DATABASE ? AS ") + quoteIdent(alias));
    const QByteArray text = uri;
    // Bound without a copy, so `text` has to live until the step is done.
    st.bindText(1, std::string_view(text.constData(), std::size_t(text.size())), true);
    st.step();
    return alias;
}

void SqliteDriver::detach(const QString& schema)
{
    // exec() lets go of a held read first; SQLite does not detach a database that a transaction is
    // using.
    exec(QStringLiteral("DETACH DATABASE ") + quoteIdent(schema));
}

void SqliteDriver::requireOpen() const
{
    if (!m_db)
        throw EngineError(QStringLiteral("Nobena baza ni odprta."));
}

void SqliteDriver::exec(const QString& sql)
{
    requireOpen();
    // Done before the SQL runs, so that a BEGIN in it does not meet the held read's open
    // transaction and a write does not become part of it.
    releaseRead();
    const QByteArray utf8 = sql.toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &err);
    // Comes before fail(), which throws, so that a shown wait is ended on errors too.
    endWait();
    // The message is dropped because fail() reads it from the handle; freeing null does nothing.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

std::unique_ptr<StatementDriver> SqliteDriver::prepare(const QString& sql)
{
    requireOpen();
    // Preparing leaves a held read alone; step() lets it go if the statement writes.
    return std::make_unique<SqliteStatement>(*this, sql);
}

std::int64_t SqliteDriver::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDriver::changes() const
{
    return sqlite3_changes(m_db);
}

std::int64_t SqliteDriver::totalChanges() const
{
    // Counts since the handle was opened and includes rows changed by triggers, which changes()
    // leaves out.
    return sqlite3_total_changes64(m_db);
}

void SqliteDriver::beginWriteTransaction()
{
    requireOpen();
    releaseRead();
    m_writers.setDatabase(QString::fromUtf8(sqlite3_db_filename(m_db, "main")));
    m_writers.beforeBegin();
    for (int attempt = 0;; ++attempt) {
        // Makes onBusy() refuse to wait, so that the waiting is done in this loop, after the
        // rollback below. Waiting inside SQLite would keep locks already had on some attached
        // files while another is awaited.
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
        // Waiting helps only against a lock that someone else will release. Other errors, and a
        // write held by this very thread, are reported at once. The mask catches extended codes:
        // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
        if ((rc & 0xff) != SQLITE_BUSY || sameThreadHoldsWriteOnSharedFile()) {
            m_writers.setWaiting(false);
            fail(rc, QStringLiteral("BEGIN IMMEDIATE"));
        }
        m_writers.setWaiting(true);
        if (!waitBeforeRetry(attempt)) {
            m_writers.setWaiting(false);
            endWait();
            throw WaitAbandoned(Connection::abandonedMessage());
        }
    }
}

// A held read is a transaction to SQLite but not to the callers, so it does not count here.
bool SqliteDriver::inTransaction() const
{
    return m_db && !m_readHeld && !sqlite3_get_autocommit(m_db);
}

// Opens one read transaction over the statements that follow, so that they need not take and drop
// the file lock each time. Calling it again is cheap: a hold younger than ReadHold is kept, and an
// older one is closed and opened anew.
void SqliteDriver::holdRead()
{
    if (!m_db)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_readHeld) {
        if (now - m_readSince < Connection::ReadHold)
            return;
        releaseRead(); // long walks let writers in between
    } else if (!sqlite3_get_autocommit(m_db)) {
        return; // inside a transaction of the callers'
    }
    // DEFERRED takes no lock yet; the first read does.
    if (sqlite3_exec(m_db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
        return; // the steps then run as they would without
    m_readHeld = true;
    m_readSince = now;
    QCoreApplication* app = QCoreApplication::instance();
    // On the application's main thread the release is queued, so the hold ends once control is
    // back in the event loop. On other threads it lasts until a write, a later holdRead() or a
    // direct release.
    if (app && QThread::currentThread() == app->thread()) {
        // Copied into the lambda, because the driver may be gone when it runs.
        const std::uint64_t serial = m_serial;
        QMetaObject::invokeMethod(
            app,
            [this, serial] {
                auto& r = registry();
                {
                    std::lock_guard lock(r.mutex);
                    // The address is looked up before m_serial is read, since `this` may no longer
                    // exist. If driver 3 was deleted and driver 4 took its address, the lookup
                    // succeeds but 4 != 3 stops the release.
                    if (!r.drivers.count(this) || m_serial != serial)
                        return;
                }
                releaseRead();
            },
            Qt::QueuedConnection);
    }
}

// Does nothing without a hold, so it can be called before every write.
void SqliteDriver::releaseRead()
{
    if (!m_readHeld)
        return;
    m_readHeld = false;
    // SQLite may have rolled the transaction back by itself after an error; a COMMIT would then
    // fail.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); // only reads: nothing to keep
}

// Holders are gathered under the mutex and released after it is given back, as releasing runs SQL.
// Other threads' connections are left out: a handle opened with NOMUTEX belongs to one thread.
bool SqliteDriver::releaseOtherReadsOnThisThread()
{
    std::vector<SqliteDriver*> holders;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const SqliteDriver* other : r.drivers)
            if (other != this && other->m_readHeld && other->m_thread == m_thread)
                holders.push_back(const_cast<SqliteDriver*>(other));
    }
    for (SqliteDriver* other : holders)
        other->releaseRead();
    return !holders.empty();
}

// Finds the name without regard to case and returns it as stored, or nullopt. The sort key type =
// 'view' is 0 for a table and 1 for a view, so a table comes first.
std::optional<QString> SqliteDriver::storedTableName(const QString& schema, const QString& table)
{
    SqliteStatement st(*this, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type IN ('table','view') AND "
                                             "name = ? COLLATE NOCASE ORDER BY type = 'view'")
                                  .arg(quoteIdent(schema)));
    const QByteArray name = table.toUtf8();
    st.bindText(1, std::string_view(name.constData(), std::size_t(name.size())), true);
    if (!st.step())
        return std::nullopt;
    const std::string_view stored = st.columnUtf8(0);
    return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
}

QStringList SqliteDriver::tables(const QString& schema)
{
    // The escaped underscore stands for itself: sqlite_sequence is left out, while a table called
    // sqliteX is listed. Unescaped, it would match any character.
    SqliteStatement st(*this, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                             "'sqlite\\_%' ESCAPE '\\' ORDER BY name")
                                  .arg(quoteIdent(schema)));
    QStringList names;
    while (st.step()) {
        const std::string_view name = st.columnUtf8(0);
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    return names;
}

namespace {

// Copies the value, because SQLite's bytes last only until the next step. NULL becomes an empty
// string.
QString text(const SqliteStatement& st, int column)
{
    const std::string_view v = st.columnUtf8(column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

} // namespace

QList<ConnectionDriver::Column> SqliteDriver::columns(const QString& schema, const QString& table)
{
    SqliteStatement st(*this, QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdent(schema), quoteIdent(table)));
    QList<Column> out;
    // In table_info, column 1 is the name, 2 the declared type and 4 the default as SQL text, so a
    // string default keeps its quotes. An unknown table gives no rows and thus an empty list.
    while (st.step())
        out << Column{text(st, 1), text(st, 2), text(st, 4)};
    return out;
}

QList<ConnectionDriver::Index> SqliteDriver::indexes(const QString& schema, const QString& table)
{
    SqliteStatement list(*this, QStringLiteral("PRAGMA %1.index_list(%2)").arg(quoteIdent(schema), quoteIdent(table)));
    QList<Index> out;
    while (list.step()) {
        Index index;
        index.name = text(list, 1);
        index.unique = list.columnInt(2) != 0;
        SqliteStatement info(*this,
                             QStringLiteral("PRAGMA %1.index_info(%2)").arg(quoteIdent(schema), quoteIdent(index.name)));
        // Column 2 of index_info is the column's name; it is NULL for an indexed expression, which
        // is added as an empty string.
        while (info.step())
            index.columns << text(info, 2);
        out.prepend(index); // index_list lists the newest first
    }
    return out;
}

QString SqliteDriver::recnoColumnSql() const
{
    // INTEGER PRIMARY KEY makes "_recno" another name for SQLite's rowid, so lastInsertRowid()
    // returns it.
    return QStringLiteral("\"_recno\" INTEGER PRIMARY KEY");
}

QString SqliteDriver::columnTypeSql(const QString&, const QString& declaredType)
{
    return declaredType; // SQLite keeps the declared type as written
}

// `columns` goes in as it stands, so the caller quotes the names. The schema stands before the
// index only, as SQLite's syntax demands; the table is looked for in the same database.
QString SqliteDriver::createIndexSql(const QString& schema, const QString& index, const QString& table, bool unique,
                                     const QString& columns) const
{
    return QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5);")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(schema), quoteIdent(index), quoteIdent(table),
             columns);
}

QString SqliteDriver::dropIndexSql(const QString& schema, const QString& index) const
{
    return QStringLiteral("DROP INDEX IF EXISTS %1.%2;").arg(quoteIdent(schema), quoteIdent(index));
}

// Clears the key when an update changes the name but leaves the key. From ('A', 7), setting only
// the name to 'B' gives ('B', NULL), while setting ('B', 8) keeps 8. IS and IS NOT also compare
// NULLs properly. The inner UPDATE sets only the key column, so it does not fire this trigger
// again.
QString SqliteDriver::nameKeyTriggerSql(const QString& schema, const QString& trigger, const QString& table,
                                        const QString& field, const QString& keyColumn) const
{
    const QString name = quoteIdent(field), key = quoteIdent(keyColumn);
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1.%2 AFTER UPDATE OF %3 ON %4 "
                          "WHEN NEW.%3 IS NOT OLD.%3 AND NEW.%5 IS OLD.%5 "
                          "BEGIN UPDATE %4 SET %5 = NULL WHERE \"_recno\" = NEW.\"_recno\"; END;")
        .arg(quoteIdent(schema), quoteIdent(trigger), name, quoteIdent(table), key);
}

// Always throws. The order matters: the special cases need the full extended code or m_abandoned,
// and the switch below sees only the primary code.
void SqliteDriver::fail(int code, const QString& sql)
{
    m_owner.auditWriting() = 0; // a trigger that failed inside its entry never said it left

    const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    // Only these two mean a duplicate. A NOT NULL failure (1299) has the same primary code, 19,
    // and ends in the default branch.
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DuplicateKeyError(QStringLiteral("Šifra že obstaja (%1).").arg(text), code, sql);
    if ((code & 0xff) == SQLITE_BUSY && m_abandoned) {
        // Cleared before the throw, so that a later busy result is not taken for an abandoned one.
        m_abandoned = false;
        throw WaitAbandoned(Connection::abandonedMessage());
    }
    // The trail's guard triggers raise the one refusal, ready to show; its authorizer (the only
    // one the engine sets) refuses the same forgery before a statement runs.
    if (code == SQLITE_CONSTRAINT_TRIGGER && text == audit::RefusalText)
        throw SqlError(text, code, sql);
    // The low byte is the primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10,
    // SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_AUTH:
        throw SqlError(QString::fromUtf8(audit::RefusalText), code, sql);
    case SQLITE_BUSY:
        throw SqlError(QStringLiteral("Tabelo je zaklenilo drugo okno tega programa: %1").arg(text), code, sql);
    case SQLITE_READONLY:
        throw SqlError(QStringLiteral("Podatki so samo za branje: shraniti ni mogoče ničesar.\n(%1)").arg(text), code,
                       sql);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        // The code does not say which file is damaged, so the paths of all open ones are passed
        // on.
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

// Called after every step and exec(), so it does nothing unless a wait is shown.
void SqliteDriver::endWait()
{
    if (m_waitShown) {
        m_waitShown = false;
        if (LockWaitObserver* observer = m_owner.lockWaitObserver())
            observer->waitEnded();
    }
}

// Runs inside a SQLite call. Retrying after a release cannot go on for ever: the reads let go are
// no longer marked as held, so the next call finds none unless a new hold began.
int SqliteDriver::onBusy(int attempt)
{
    // Waiting here for a lock that this very thread holds through another connection would
    // never end: give up at once and let the caller report it.
    if (releaseOtherReadsOnThisThread())
        return 1; // a read of this program's own was in the way: try again at once
    if (m_failWhenBusy || sameThreadHoldsWriteOnSharedFile())
        return 0;
    // An exception must not pass through SQLite's C code, so giving up is noted in a flag and
    // thrown later by fail().
    if (!waitBeforeRetry(attempt)) {
        m_abandoned = true; // SQLite reports it busy; fail() tells it as abandoned
        return 0;
    }
    return 1;
}

// From attempt 1 on, the observer is asked before each pause whether to go on. Without an observer
// the wait is never given up here.
bool SqliteDriver::waitBeforeRetry(int attempt)
{
    LockWaitObserver* observer = m_owner.lockWaitObserver();
    if (attempt == 0) {
        m_waitShown = true;
        if (observer)
            observer->waitStarted();
    } else if (observer && !observer->waiting(attempt)) {
        return false;
    }
    std::this_thread::sleep_for(retryPause(attempt));
    return true;
}

std::chrono::microseconds SqliteDriver::retryPause(int attempt)
{
    // Short and jittered: a station that has waited long must have as good a chance at the
    // freed lock as one that just arrived, which long pauses (the lucky ones winning again
    // while the others sleep) and pauses in step (all waking at once) both take from it.
    thread_local std::minstd_rand random(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16)));
    // The pause is 200 microseconds plus a random part below the cap: 200 to 399 at attempt 0, and
    // 200 to 1199 from attempt 8 on, where 200 + 100 * 8 reaches 1000.
    const int capMicros = std::min(200 + 100 * attempt, 1000);
    return std::chrono::microseconds(200 + static_cast<int>(random() % static_cast<unsigned>(capMicros)));
}

// True when another connection of this thread is writing and has a file in common with this one.
// With files {a, b} here and {b, c} there, b is enough.
bool SqliteDriver::sameThreadHoldsWriteOnSharedFile() const
{
    const QStringList mine = attachedFiles(m_db);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (const SqliteDriver* other : r.drivers) {
        // Only a lock held on this very thread can never be let go while we wait.
        if (other == this || !other->m_db || other->m_thread != m_thread)
            continue;
        // Without a schema name SQLite gives the highest state among all databases of the handle,
        // so a write to one of its files counts for the whole connection.
        if (sqlite3_txn_state(other->m_db, nullptr) != SQLITE_TXN_WRITE)
            continue;
        for (const QString& f : attachedFiles(other->m_db))
            if (mine.contains(f))
                return true;
    }
    return false;
}

// ---------------------------------------------------------------- statements

SqliteStatement::SqliteStatement(SqliteDriver& driver, const QString& sql) : m_driver(driver)
{
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled; what follows it is ignored. On an error
    // m_stmt stays null and fail() throws out of the constructor, so nothing is left to finalise.
    const int rc = sqlite3_prepare_v2(driver.sqliteHandle(), utf8.constData(), static_cast<int>(utf8.size()), &m_stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        driver.fail(rc, sql);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bindings. Clearing them makes a parameter that is not bound again
    // NULL, not the last run's value, and drops pointers to text bound as kept.
    sqlite3_clear_bindings(m_stmt);
}

// Parameters are numbered from 1, whereas result columns are numbered from 0.
void SqliteStatement::bindInt(int index, std::int64_t v)
{
    sqlite3_bind_int64(m_stmt, index, v);
}

// With `kept` the caller promises that the bytes stay unchanged until the parameter is bound again
// or reset; otherwise SQLite copies them. A view whose pointer is null binds NULL, not empty text.
void SqliteStatement::bindText(int index, std::string_view utf8, bool kept)
{
    sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), kept ? SQLITE_STATIC : SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

bool SqliteStatement::step()
{
    // A write stepped inside the held read would join that transaction and stay uncommitted until
    // it ended. Outside it, and with no transaction of the caller's, the write commits by itself.
    if (!sqlite3_stmt_readonly(m_stmt))
        m_driver.releaseRead();
    const int rc = sqlite3_step(m_stmt);
    m_driver.endWait();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString text = sql();
    // Resetting before the throw lets go of what the failed statement still held and leaves it
    // ready to run again.
    sqlite3_reset(m_stmt);
    m_driver.fail(rc, text);
}

bool SqliteStatement::readOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

// NULL reads as 0; columnIsNull() tells the two apart.
std::int64_t SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string_view SqliteStatement::columnUtf8(int column) const
{
    // The text is asked for before its length, because the conversion to UTF-8 text can change the
    // byte count. The view holds until the next step or reset, and NULL gives an empty one.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

// Looks at the value in the current row, not at the declared type. Ask before columnUtf8(), since
// SQLite leaves the type undefined once a value has been converted.
bool SqliteStatement::columnIsInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

// Empty for an expression, as only a plain table column has a declared type.
QString SqliteStatement::columnDeclaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

// The text as prepared, with its `?` marks and not the bound values.
QString SqliteStatement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_stmt));
}

} // namespace gk::engine
