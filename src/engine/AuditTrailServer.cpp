#include "engine/AuditTrailServer.h"
#include "engine/AuditTrailSql.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"

#include <QCryptographicHash>

namespace gk::engine::audit::server {

namespace {

// The session values the triggers read.
constexpr const char* UserSetting = "gk.sif_up";
constexpr const char* StationSetting = "gk.postaja";
constexpr const char* OnSetting = "gk.sled_on";
// Set while the program itself writes a summary: the trail takes no other entry from outside
// its triggers.
constexpr const char* WritingSetting = "gk.sled_pisem";

constexpr const char* TriggerName = "gk_sled";
constexpr const char* AddedTriggerName = "gk_sled_dodane";
constexpr const char* GuardName = "gk_sled_varuh";

QString literal(QString text)
{
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString setting(const char* name)
{
    return QStringLiteral("current_setting('%1', true)").arg(QLatin1String(name));
}

// A field's value as JSON text, written as SQLite's json_array writes it: no spaces, text
// without its padding, a password hash as "*". A number's text is its JSON; to_json is kept
// for text, which may need escaping, and is given the base type, since on a domain it looks
// the type up again for every value.
QString jsonValue(const QString& table, const FieldDef& f, const QString& row)
{
    if (isSecretField(table, f.name))
        return QStringLiteral("'\"*\"'");
    const QString col = row + u'.' + quoteIdent(f.name);
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Logical:
        return QStringLiteral("coalesce(%1::text, 'null')").arg(col);
    case FieldType::Char:
        return QStringLiteral("coalesce(to_json(rtrim(%1))::text, 'null')").arg(col);
    case FieldType::Date:
    case FieldType::Memo:
        break;
    }
    return QStringLiteral("coalesce(to_json(%1::text)::text, 'null')").arg(col);
}

QString rowValues(const TableDef& def, const QString& row)
{
    QStringList values;
    for (const FieldDef& f : def.fields)
        values << jsonValue(def.name, f, row);
    return QStringLiteral("'[' || %1 || ']'").arg(values.join(QStringLiteral(" || ',' || ")));
}

// Appends "field":[before,after] to `polja` for each field that changed, in the order of
// SQLite's json_group_object: the deletion mark first, then the fields.
QString changedFields(const TableDef& def)
{
    const auto one = [](const QString& key, const QString& column, const QString& before, const QString& after) {
        return QStringLiteral("IF OLD.%1 IS DISTINCT FROM NEW.%1 THEN polja := polja || ',' || %2 || ':[' || %3 "
                              "|| ',' || %4 || ']'; END IF; ")
            .arg(column, literal(u'"' + key + u'"'), before, after);
    };
    const QString del = quoteIdent(QStringLiteral("_del"));
    QString sql = one(QStringLiteral("_del"), del, QStringLiteral("coalesce(OLD.%1::text, 'null')").arg(del),
                      QStringLiteral("coalesce(NEW.%1::text, 'null')").arg(del));
    for (const FieldDef& f : def.fields)
        sql += one(f.name, quoteIdent(f.name), jsonValue(def.name, f, QStringLiteral("OLD")),
                   jsonValue(def.name, f, QStringLiteral("NEW")));
    return sql;
}

QString functionName(const QString& table)
{
    return QStringLiteral("gk_sled$") + table.toLower();
}

} // namespace

void prepareSession(Connection& c)
{
    c.driver().setSessionValues([&c] {
        return std::vector<std::pair<std::string, std::string>>{
            {UserSetting, actorUser().toStdString()},
            {StationSetting, actorWorkstation().toStdString()},
            {OnSetting, c.auditSuspension() == 0 ? "1" : "0"},
            {WritingSetting, c.auditWriting() > 0 ? "1" : ""},
        };
    });
}

QString localTimeSql()
{
    return QStringLiteral("to_char(statement_timestamp(), 'YYYY-MM-DD HH24:MI:SS')");
}

namespace {

// The guard lets in only what a trigger of the trail adds, or a summary of the program's. It
// looks once at a statement: a statement it refuses writes no row at all, and a document's
// entries go in without a call each.
void guardTrail(Connection& c, const QString& trailAlias, const QString& q)
{
    const QString guard = c.schemaOf(trailAlias) + u'.' + quoteIdent(QLatin1String(GuardName));
    c.exec(QStringLiteral(
               "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $gk$ BEGIN "
               "IF TG_OP = 'INSERT' AND (pg_trigger_depth() > 1 OR %2 = '1') THEN RETURN NEW; END IF; "
               "RAISE EXCEPTION %6; END $gk$; "
               "CREATE OR REPLACE TRIGGER %3 BEFORE INSERT OR UPDATE OR DELETE ON %4 FOR EACH STATEMENT "
               "EXECUTE FUNCTION %1(); "
               "CREATE OR REPLACE TRIGGER %5 BEFORE TRUNCATE ON %4 FOR EACH STATEMENT EXECUTE FUNCTION %1()")
               .arg(guard, setting(WritingSetting), quoteIdent(QLatin1String(GuardName)), q,
                    quoteIdent(QLatin1String(GuardName) + QStringLiteral("_t")), literal(QString::fromUtf8(RefusalText))));
}

// Whether the trail's guard is the one of a statement; a trail made earlier guarded each row.
bool guardedByStatement(Connection& c, const QString& q)
{
    Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(?) "
                                            "AND tgname = '%1' AND tgtype & 1 = 0")
                                 .arg(QLatin1String(GuardName)));
    st.bindText(1, q.toLower());
    const bool statement = st.step() && st.columnInt(0) == 1;
    st.reset();
    return statement;
}

} // namespace

void ensureTrailTable(Connection& c, const QString& trailAlias, const QString& alias)
{
    const QString table = trailTable(alias);
    const QString q = c.qualified(trailAlias, table);
    if (c.tableExists(trailAlias, table)) {
        if (!guardedByStatement(c, q))
            guardTrail(c, trailAlias, q);
        return;
    }
    c.exec(QStringLiteral(
               "CREATE TABLE IF NOT EXISTS %1 (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
               "tabela text NOT NULL, recno bigint NOT NULL, op text NOT NULL, sif_up text NOT NULL, "
               "postaja text NOT NULL, cas text NOT NULL, dokument text NOT NULL, polja text NOT NULL); "
               "CREATE INDEX IF NOT EXISTS %2 ON %1 (dokument); CREATE INDEX IF NOT EXISTS %3 ON %1 (cas)")
               .arg(q, quoteIdent(table + QStringLiteral("_dok")), quoteIdent(table + QStringLiteral("_cas"))));
    guardTrail(c, trailAlias, q);
}

void makeTriggers(Connection& c, const QString& alias, const QString& table, const QString& trailAlias)
{
    const TableDef def = c.tableDef(alias, table);
    const QString on = c.qualified(alias, def.name);
    const QString function = c.schemaOf(alias) + u'.' + quoteIdent(functionName(def.name));
    const QString into = c.qualified(trailAlias, trailTable(alias));
    const bool hasDocument = def.fieldIndex(QStringLiteral("sif_nal")) >= 0;
    const auto doc = [hasDocument](const char* row) {
        return hasDocument ? QStringLiteral("rtrim(%1.\"sif_nal\")").arg(QLatin1String(row)) : QStringLiteral("''");
    };
    const QString columns = QLatin1String(sql::EntryColumns);
    const QString body = (QStringLiteral(
        "DECLARE op text; polja text; rn bigint; doc text; BEGIN "
        "IF %1 = '0' THEN RETURN NULL; END IF; "
        "IF TG_OP = 'INSERT' THEN rn := NEW.\"_recno\"; doc := %2; polja := %3; "
        "op := CASE WHEN NEW.\"_del\" <> 0 THEN '%4' ELSE '%5' END; "
        "ELSIF TG_OP = 'UPDATE' THEN rn := NEW.\"_recno\"; doc := %2; "
        "IF NEW.\"_del\" <> 0 AND OLD.\"_del\" = 0 THEN op := '%4'; polja := %6; "
        "ELSE polja := ''; %7"
        "IF polja = '' THEN RETURN NULL; END IF; op := '%8'; polja := '{' || substr(polja, 2) || '}'; END IF; "
        "ELSE rn := OLD.\"_recno\"; doc := %9; polja := %6; op := '%10'; END IF; "
        "INSERT INTO %11 (") + columns + QStringLiteral(") VALUES (%12, rn, op, "
        "coalesce(%13, ''), coalesce(%14, ''), %15, doc, polja); RETURN NULL; END"))
        .arg(setting(OnSetting), doc("NEW"), rowValues(def, QStringLiteral("NEW")), QLatin1String(MarkedDeleted),
             QLatin1String(Added), rowValues(def, QStringLiteral("OLD")), changedFields(def), QLatin1String(Changed),
             doc("OLD"))
        .arg(QLatin1String(PackedAway), into, literal(def.name), setting(UserSetting), setting(StationSetting),
             localTimeSql());
    // The rows an insert adds are entered by one statement of the trail for all of them, in
    // the order they were added: a document's lines go in several to a statement. Who, where
    // and when are the statement's, read once.
    const QString added = (QStringLiteral(
        "DECLARE gk_kdo text; gk_kje text; gk_kdaj text; BEGIN IF %1 = '0' THEN RETURN NULL; END IF; "
        "gk_kdo := coalesce(%6, ''); gk_kje := coalesce(%7, ''); gk_kdaj := %8; "
        "INSERT INTO %2 (") + columns + QStringLiteral(") SELECT %3, n.\"_recno\", "
        "CASE WHEN n.\"_del\" <> 0 THEN '%4' ELSE '%5' END, gk_kdo, gk_kje, gk_kdaj, %9, %10 "
        "FROM gk_dodane AS n; RETURN NULL; END"))
        .arg(setting(OnSetting), into, literal(def.name), QLatin1String(MarkedDeleted), QLatin1String(Added),
             setting(UserSetting), setting(StationSetting), localTimeSql(), doc("n"))
        .arg(rowValues(def, QStringLiteral("n")));
    const QString addedFunction = c.schemaOf(alias) + u'.' + quoteIdent(functionName(def.name) + QStringLiteral("$dodane"));
    // The triggers stay with the table: they are made anew only when the table lost them
    // (rebuilt under its name) or its fields changed, which the stamp in the bodies tells.
    const QString stamp = QString::fromLatin1(
        QCryptographicHash::hash((body + added).toUtf8(), QCryptographicHash::Sha1).toHex());
    Statement st = c.prepare(QStringLiteral(
        "SELECT (SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass(?) AND tgname IN ('%1', '%2')) "
        "+ (SELECT count(*) FROM pg_proc WHERE oid IN (to_regprocedure(?), to_regprocedure(?)) "
        "AND position(? IN prosrc) > 0)")
                                 .arg(QLatin1String(TriggerName), QLatin1String(AddedTriggerName)));
    st.bindText(1, on.toLower());
    st.bindText(2, function.toLower() + QStringLiteral("()"));
    st.bindText(3, addedFunction.toLower() + QStringLiteral("()"));
    st.bindText(4, stamp);
    const bool current = st.step() && st.columnInt(0) == 4;
    st.reset();
    if (current)
        return;
    c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $gk$ /* %2 */ %3 $gk$; "
                          "CREATE OR REPLACE TRIGGER %4 AFTER UPDATE OR DELETE ON %5 FOR EACH ROW "
                          "EXECUTE FUNCTION %1(); "
                          "CREATE OR REPLACE FUNCTION %6() RETURNS trigger LANGUAGE plpgsql AS $gk$ /* %2 */ %7 $gk$; "
                          "CREATE OR REPLACE TRIGGER %8 AFTER INSERT ON %5 REFERENCING NEW TABLE AS gk_dodane "
                          "FOR EACH STATEMENT EXECUTE FUNCTION %6()")
               .arg(function, stamp, body, quoteIdent(QLatin1String(TriggerName)), on, addedFunction, added,
                    quoteIdent(QLatin1String(AddedTriggerName))));
}

} // namespace gk::engine::audit::server
