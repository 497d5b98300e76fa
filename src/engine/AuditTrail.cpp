#include "engine/AuditTrail.h"

#include "engine/AuditTrailServer.h"
#include "engine/AuditTrailSql.h"
#include "engine/AuditTrailValues.h"
#include "engine/Connection.h"
#include "engine/Error.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <cstring>

namespace gk::engine::audit {

using namespace sql;

namespace {

struct Actor {
    QMutex mutex;
    QString user;
    QString workstation;
    // As the triggers hand them out with every entry, converted once.
    QByteArray userUtf8;
    QByteArray workstationUtf8;

    // The machine's name where none was set; called under the mutex.
    void settleWorkstation()
    {
        if (workstation.isEmpty()) {
            workstation = QSysInfo::machineHostName();
            workstationUtf8 = workstation.toUtf8();
        }
    }
};

Actor& actor()
{
    static Actor a;
    return a;
}

struct Watched {
    const char* alias;
    QStringList tables;
};

const QList<Watched>& watched()
{
    static const QList<Watched> list{
        {"GK", {"PROMGK", "PROMSA"}},
        {"KPI", {"KNJIGAPR", "KNJIGAIR", "KNJIGAPREU", "KNJIGAIREU", "KNJIGAUV"}},
        {"SIFRANTI", {"KOPL", "PART", "UPOR"}},
    };
    return list;
}

const QString TrailPrefix = QStringLiteral("revizija_");

void actorResult(sqlite3_context* ctx, QByteArray Actor::*field)
{
    Actor& a = actor();
    QMutexLocker lock(&a.mutex);
    a.settleWorkstation();
    const QByteArray& utf8 = a.*field;
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The functions the triggers call: who writes, and whether the connection records at all.
void registerFunctions(Connection& c)
{
    sqlite3* db = c.handle();
    const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
    sqlite3_create_function(db, "gk_sled_user", 0, flags, nullptr,
                            [](sqlite3_context* ctx, int, sqlite3_value**) { actorResult(ctx, &Actor::userUtf8); },
                            nullptr, nullptr);
    sqlite3_create_function(
        db, "gk_sled_station", 0, flags, nullptr,
        [](sqlite3_context* ctx, int, sqlite3_value**) { actorResult(ctx, &Actor::workstationUtf8); }, nullptr,
        nullptr);
    registerEntryFunctions(db, flags);
    sqlite3_create_function(
        db, "gk_sled_on", 0, flags, &c,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            auto* conn = static_cast<Connection*>(sqlite3_user_data(ctx));
            sqlite3_result_int(ctx, conn->auditSuspension() == 0 ? 1 : 0);
        },
        nullptr, nullptr);
    // The trail takes an entry only from its own triggers and from recordSummary. Asked when a
    // statement is prepared (a trigger's statements with it), so an entry costs nothing more.
    sqlite3_set_authorizer(
        db,
        [](void* data, int action, const char* table, const char*, const char*, const char* trigger) {
            if (action != SQLITE_INSERT || !table || !isTrailTable(QString::fromUtf8(table)))
                return SQLITE_OK;
            const bool ours = (trigger && std::strncmp(trigger, "gk_sled_", 8) == 0)
                              || static_cast<Connection*>(data)->auditWriting() > 0;
            return ours ? SQLITE_OK : SQLITE_DENY;
        },
        &c);
}

QString trailColumns()
{
    return QStringLiteral("id INTEGER PRIMARY KEY, tabela TEXT NOT NULL, recno INTEGER NOT NULL, "
                          "op TEXT NOT NULL, sif_up TEXT NOT NULL, postaja TEXT NOT NULL, cas TEXT NOT NULL, "
                          "dokument TEXT NOT NULL, polja TEXT NOT NULL");
}

// The trail's schema alias in this connection for the watched alias: the file beside the
// database, attached once per folder.
QString trailFileOf(Connection& c, const QString& alias)
{
    return QDir(QFileInfo(c.pathOf(alias)).absolutePath()).filePath(QString::fromLatin1(TrailFileName));
}

QString trailAliasFor(Connection& c, const QString& alias)
{
    if (const QString a = attachedTrail(c, alias); !a.isEmpty())
        return a;
    const QString file = trailFileOf(c, alias);
    const QString mine = QString::fromLatin1(TrailAlias) + u'_' + alias.toUpper();
    c.attach(file, mine, OpenMode::Create);
    if (c.onServer())
        return mine; // the server's own rights decide who may add to it
    // Every user who may write the books must be able to add to their trail; only the file's
    // owner can widen it, which is whoever made it.
    const QFile::Permissions wanted = QFile::permissions(file) | QFile::permissions(c.pathOf(alias));
    if (QFile::permissions(file) != wanted)
        QFile::setPermissions(file, wanted);
    return mine;
}

void ensureTrailTable(Connection& c, const QString& trailAlias, const QString& alias)
{
    const QString table = trailTable(alias);
    if (c.tableExists(trailAlias, table))
        return;
    const QString q = c.qualified(trailAlias, table);
    const QString schema = c.schemaOf(trailAlias);
    // The review asks for a document's history and for a range of days; both are indexed.
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2); "
                          "CREATE INDEX IF NOT EXISTS %3.%4 ON %5 (dokument); "
                          "CREATE INDEX IF NOT EXISTS %3.%6 ON %5 (cas)")
               .arg(q, trailColumns(), schema, quoteIdent(table + QStringLiteral("_dok")), quoteIdent(table),
                    quoteIdent(table + QStringLiteral("_cas"))));
}

// No SQL of the connection changes or removes an entry; which may add one, the authorizer of
// registerFunctions decides.
void guardTrail(Connection& c, const QString& trailAlias, const QString& alias)
{
    const QString table = trailTable(alias);
    const QString on = c.qualified(trailAlias, table);
    for (const char* event : {"UPDATE", "DELETE"}) {
        const QString name = quoteIdent(table + QStringLiteral("_guard_") + QLatin1String(event));
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1; CREATE TEMP TRIGGER %1 BEFORE %2 ON %3 BEGIN "
                              "SELECT RAISE(ABORT, '%4'); END")
                   .arg(name, QLatin1String(event), on, QString::fromUtf8(RefusalText)));
    }
}

// {"field": [before, after], ...} over the fields that changed; a row taken back from its
// deletion mark shows "_del": [1, 0].
QString changeObject(const QString& table, const TableDef& def)
{
    QStringList parts{QStringLiteral("SELECT '_del' AS k, OLD.\"_del\" AS o, NEW.\"_del\" AS n, "
                                     "OLD.\"_del\" IS NOT NEW.\"_del\" AS d")};
    for (const FieldDef& f : def.fields)
        parts << QStringLiteral("SELECT '%1' AS k, %2 AS o, %3 AS n, OLD.%4 IS NOT NEW.%4 AS d")
                     .arg(f.name, valueOf(table, f, QStringLiteral("OLD")), valueOf(table, f, QStringLiteral("NEW")),
                          quoteIdent(f.name));
    return QStringLiteral("(SELECT json_group_object(k, json_array(o, n)) FROM (%1) WHERE d)")
        .arg(parts.join(QStringLiteral(" UNION ALL ")));
}

QString anyFieldChanged(const TableDef& def)
{
    QStringList parts{QStringLiteral("OLD.\"_del\" IS NOT NEW.\"_del\"")};
    for (const FieldDef& f : def.fields)
        parts << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoteIdent(f.name));
    return parts.join(QStringLiteral(" OR "));
}

QString triggerName(const QString& alias, const QString& table, const char* event)
{
    return quoteIdent(QStringLiteral("gk_sled_%1_%2_%3").arg(alias.toUpper(), table, QLatin1String(event)));
}

void makeTriggers(Connection& c, const QString& alias, const QString& table)
{
    const TableDef def = c.tableDef(alias, table);
    const QString on = c.qualified(alias, def.name);
    const QString into = quoteIdent(trailTable(alias)); // unqualified: SQLite finds it in its file
    const auto doc = [&def](const char* row) { return documentOf(def, QLatin1String(row)); };
    const QString head = QStringLiteral("INSERT INTO %1 (") + QLatin1String(EntryColumns) + QStringLiteral(") "
        "VALUES ('%2', %3.\"_recno\", %4, gk_sled_user(), gk_sled_station(), gk_sled_time(), %5, %6); END; ");
    const QString ins = triggerName(alias, def.name, "I");
    const QString upd = triggerName(alias, def.name, "U");
    const QString del = triggerName(alias, def.name, "D");
    const QString changedOp = QStringLiteral("CASE WHEN NEW.\"_del\" AND NOT OLD.\"_del\" THEN '%1' ELSE '%2' END")
                                  .arg(QLatin1String(MarkedDeleted), QLatin1String(Changed));
    const QString changed = QStringLiteral("CASE WHEN NEW.\"_del\" AND NOT OLD.\"_del\" THEN %1 ELSE %2 END")
                                .arg(rowValues(def.name, def, QStringLiteral("OLD")), changeObject(def.name, def));
    QString sql;
    for (const QString& name : {ins, upd, del})
        sql += QStringLiteral("DROP TRIGGER IF EXISTS temp.%1;").arg(name);
    sql += QStringLiteral("CREATE TEMP TRIGGER %1 AFTER INSERT ON %2 WHEN gk_sled_on() BEGIN ").arg(ins, on)
           + head.arg(into, def.name, QStringLiteral("NEW"), addedOp(QStringLiteral("NEW")), doc("NEW"),
                      rowValues(def.name, def, QStringLiteral("NEW")));
    sql += QStringLiteral("CREATE TEMP TRIGGER %1 AFTER UPDATE ON %2 WHEN gk_sled_on() AND (%3) BEGIN ")
               .arg(upd, on, anyFieldChanged(def))
           + head.arg(into, def.name, QStringLiteral("NEW"), changedOp, doc("NEW"), changed);
    sql += QStringLiteral("CREATE TEMP TRIGGER %1 AFTER DELETE ON %2 WHEN gk_sled_on() BEGIN ").arg(del, on)
           + head.arg(into, def.name, QStringLiteral("OLD"), QStringLiteral("'%1'").arg(QLatin1String(PackedAway)),
                      doc("OLD"), rowValues(def.name, def, QStringLiteral("OLD")));
    c.exec(sql);
}

} // namespace

namespace sql {

const char* const EntryColumns = "tabela, recno, op, sif_up, postaja, cas, dokument, polja";

// The authorizer lets an entry in while the connection's count is raised, from its preparing
// on; a failing statement leaves it raised, so it is put back whatever happens.
void writingEntries(Connection& c, const std::function<void()>& write)
{
    ++c.auditWriting();
    try {
        write();
    } catch (...) {
        c.auditWriting() = 0;
        throw;
    }
    --c.auditWriting();
}

QString valueOf(const QString& table, const FieldDef& f, const QString& row)
{
    return trailValue(table, f, row + u'.' + quoteIdent(f.name));
}

QString trailValue(const QString& table, const FieldDef& f, const QString& value)
{
    if (isSecretField(table, f.name))
        return QStringLiteral("'*'");
    if (f.type == FieldType::Char)
        return QStringLiteral("rtrim(%1)").arg(value);
    return value;
}

// The names are left out, being the table's own in that order; a field added later comes last,
// so an older entry's positions keep their meaning.
QString rowValues(const QString& table, const TableDef& def, const QString& row)
{
    QStringList values;
    QString shape;
    for (const FieldDef& f : def.fields) {
        const bool trimmed = f.type == FieldType::Char && !isSecretField(table, f.name);
        values << (trimmed ? row + u'.' + quoteIdent(f.name) : valueOf(table, f, row));
        shape += trimmed ? u't' : u'.';
    }
    return QStringLiteral("gk_sled_values('%1', %2)").arg(shape, values.join(QStringLiteral(", ")));
}

QString documentOf(const TableDef& def, const QString& row)
{
    return def.fieldIndex(QStringLiteral("sif_nal")) >= 0 ? QStringLiteral("rtrim(%1.\"sif_nal\")").arg(row)
                                                          : QStringLiteral("''");
}

QString addedOp(const QString& row)
{
    return QStringLiteral("CASE WHEN %1.\"_del\" THEN '%2' ELSE '%3' END")
        .arg(row, QLatin1String(MarkedDeleted), QLatin1String(Added));
}

QString attachedTrail(Connection& c, const QString& alias)
{
    const QString file = QFileInfo(trailFileOf(c, alias)).absoluteFilePath();
    for (const QString& a : c.aliases())
        if (isTrailAlias(a) && QFileInfo(c.pathOf(a)).absoluteFilePath() == file)
            return a;
    return {};
}

bool hasRowTriggers(Connection& c, const QString& alias, const QString& table)
{
    return !c.onServer() && !c.isReadOnly(alias) && watchedTables(alias).contains(table, Qt::CaseInsensitive);
}

void withoutRowTriggers(Connection& c, const QString& alias, const QString& table, const std::function<void()>& work)
{
    if (!c.inTransaction())
        throw EngineError(QStringLiteral("Sprožilci revizijske sledi se umaknejo le v transakciji."));
    // Under a savepoint of its own: whatever fails in between takes the drop back with the
    // work's rows, also when the caller's transaction goes on.
    QString drop = QStringLiteral("SAVEPOINT gk_sled_umik;");
    for (const char* event : {"I", "U", "D"})
        drop += QStringLiteral("DROP TRIGGER IF EXISTS temp.%1;").arg(triggerName(alias, table, event));
    c.exec(drop);
    try {
        work();
        makeTriggers(c, alias, table);
        c.exec(QStringLiteral("RELEASE gk_sled_umik"));
    } catch (...) {
        // A failure SQLite answers by rolling back the whole transaction (an interrupted write)
        // has taken the savepoint, and the drop, with it.
        if (c.inTransaction())
            c.exec(QStringLiteral("ROLLBACK TO gk_sled_umik; RELEASE gk_sled_umik"));
        throw;
    }
}

} // namespace sql

void setActor(const QString& userCode, const QString& workstation)
{
    Actor& a = actor();
    QMutexLocker lock(&a.mutex);
    a.user = userCode.trimmed();
    a.workstation = workstation.trimmed();
    a.userUtf8 = a.user.toUtf8();
    a.workstationUtf8 = a.workstation.toUtf8();
}

QString actorUser()
{
    Actor& a = actor();
    QMutexLocker lock(&a.mutex);
    return a.user;
}

QString actorWorkstation()
{
    Actor& a = actor();
    QMutexLocker lock(&a.mutex);
    a.settleWorkstation();
    return a.workstation;
}

QStringList watchedTables(const QString& alias)
{
    for (const Watched& w : watched())
        if (alias.compare(QLatin1String(w.alias), Qt::CaseInsensitive) == 0)
            return w.tables;
    return {};
}

bool isSecretField(const QString& table, const QString& field)
{
    return table.compare(QLatin1String("UPOR"), Qt::CaseInsensitive) == 0
           && field.compare(QLatin1String("ges_up"), Qt::CaseInsensitive) == 0;
}

QString trailTable(const QString& alias)
{
    return TrailPrefix + alias.toLower();
}

bool isTrailTable(const QString& table)
{
    return table.startsWith(TrailPrefix, Qt::CaseInsensitive);
}

bool isTrailAlias(const QString& alias)
{
    return alias.startsWith(QLatin1String(TrailAlias), Qt::CaseInsensitive);
}

void refuseChange(const QString& alias, const QString& table)
{
    if (isTrailAlias(alias) || isTrailTable(table))
        throw EngineError(QString::fromUtf8(RefusalText));
}

void afterAttach(Connection& c, const QString& alias)
{
    if (c.isReadOnly(alias))
        return;
    // The server's triggers fire whatever alias a writer gave their table: every writer tells
    // who it is and whether it records.
    if (c.onServer())
        server::prepareSession(c);
    const QStringList tables = watchedTables(alias);
    if (tables.isEmpty())
        return;
    if (c.onServer()) {
        const QString trail = trailAliasFor(c, alias);
        server::ensureTrailTable(c, trail, alias);
        for (const QString& t : tables)
            if (c.tableExists(alias, t))
                server::makeTriggers(c, alias, t, trail);
        return;
    }
    registerFunctions(c);
    const QString trail = trailAliasFor(c, alias);
    ensureTrailTable(c, trail, alias);
    guardTrail(c, trail, alias);
    for (const QString& t : tables)
        if (c.tableExists(alias, t))
            makeTriggers(c, alias, t);
}

void reinstall(Connection& c, const QString& alias, const QString& table)
{
    if (!watchedTables(alias).contains(table, Qt::CaseInsensitive) || c.isReadOnly(alias)
        || !c.tableExists(alias, table))
        return;
    if (c.onServer())
        server::makeTriggers(c, alias, table, trailAliasFor(c, alias));
    else
        makeTriggers(c, alias, table);
}

QString trailOf(Connection& c, const QString& alias)
{
    const QString trail = attachedTrail(c, alias);
    if (trail.isEmpty())
        throw EngineError(QStringLiteral("Revizijska sled ni odprta."));
    return c.qualified(trail, trailTable(alias));
}

void recordSummary(Connection& c, const QString& alias, const QString& table, const QString& text)
{
    if (watchedTables(alias).isEmpty() || c.isReadOnly(alias))
        return;
    const QString now = c.onServer() ? server::localTimeSql() : QStringLiteral("gk_sled_time()");
    writingEntries(c, [&] {
        Statement st = c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, 0, '%3', ?, ?, %4, '', ?)")
                                     .arg(trailOf(c, alias), QLatin1String(EntryColumns), QLatin1String(Summary), now));
        st.bindText(1, table);
        st.bindText(2, actorUser());
        st.bindText(3, actorWorkstation());
        st.bindText(4, text);
        st.run();
    });
}

Suspended::Suspended(Connection& c) : m_connection(c)
{
    ++m_connection.auditSuspension();
}

Suspended::~Suspended()
{
    --m_connection.auditSuspension();
}

void Suspended::withoutTriggers(const QString& alias, const QString& table, const std::function<void()>& work) const
{
    Connection& c = m_connection;
    // A server's triggers are its own and stay; the suspension quiets them.
    if (!hasRowTriggers(c, alias, table))
        work();
    else
        withoutRowTriggers(c, alias, c.tableDef(alias, table).name, work);
}

} // namespace gk::engine::audit
