#include "engine/server/RecnoNumbering.h"

#include "engine/Error.h"
#include "engine/Field.h"
#include "engine/server/PgSession.h"
#include "engine/server/SqlTranslation.h"

#include <libpq-fe.h>

namespace gk::engine::server {

namespace {

// The counter of a statement lives in a setting of the transaction named by the table.
constexpr const char* Counter = "'gk.recno_next_' || TG_RELID";

// The function names its table in static SQL, so that the server plans it once per session.
QString rowFunctionSql(const QString& schema, const QString& table)
{
    const QString function = schema + u'.' + table.chopped(1) + QStringLiteral("$recno\"");
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $gk$ "
                          "DECLARE next text; BEGIN "
                          "IF NEW._recno IS NULL THEN next := current_setting(%4, true); "
                          "IF coalesce(next, '') = '' THEN SELECT coalesce(max(_recno), 0) + 1 INTO NEW._recno FROM %2.%3; "
                          "ELSE NEW._recno := next::bigint; END IF; "
                          "PERFORM set_config(%4, (NEW._recno + 1)::text, true); END IF; "
                          "PERFORM set_config('gk.recno', NEW._recno::text, false); RETURN NEW; END $gk$")
        .arg(function, schema, table, QLatin1String(Counter));
}

// The numbering runs only for a row without its number: a store that numbers its rows itself
// pays no call a row.
QString rowTriggerSql(const QString& schema, const QString& table)
{
    const QString function = schema + u'.' + table.chopped(1) + QStringLiteral("$recno\"");
    return QStringLiteral("CREATE OR REPLACE TRIGGER gk_recno BEFORE INSERT ON %2.%3 FOR EACH ROW "
                          "WHEN (NEW._recno IS NULL) EXECUTE FUNCTION %1()")
        .arg(function, schema, table);
}

// Every statement begins its count anew from the highest number stored.
QString firstFunctionSql(const QString& schema)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.gk_recno_first() RETURNS trigger LANGUAGE plpgsql AS $gk$ "
                          "BEGIN PERFORM set_config(%2, '', true); RETURN NULL; END $gk$")
        .arg(schema, QLatin1String(Counter));
}

QString firstTriggerSql(const QString& schema, const QString& table)
{
    return QStringLiteral("CREATE OR REPLACE TRIGGER gk_recno_first BEFORE INSERT ON %1.%2 FOR EACH STATEMENT "
                          "EXECUTE FUNCTION %1.gk_recno_first()")
        .arg(schema, table);
}

// The number an insert gave last is told once per statement, as the highest it wrote, by a
// function every table of the schema shares.
QString lastFunctionSql(const QString& schema)
{
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1.gk_recno_last() RETURNS trigger LANGUAGE plpgsql AS $gk$ "
                          "DECLARE highest bigint; BEGIN SELECT max(_recno) INTO highest FROM gk_recno_new; "
                          "IF highest IS NOT NULL THEN PERFORM set_config('gk.recno', highest::text, false); END IF; "
                          "RETURN NULL; END $gk$")
        .arg(schema);
}

QString lastTriggerSql(const QString& schema, const QString& table)
{
    return QStringLiteral("CREATE OR REPLACE TRIGGER gk_recno_last AFTER INSERT ON %1.%2 REFERENCING NEW TABLE AS "
                          "gk_recno_new FOR EACH STATEMENT EXECUTE FUNCTION %1.gk_recno_last()")
        .arg(schema, table);
}

QString doubledQuotes(QString text)
{
    return text.replace(u'\'', QStringLiteral("''"));
}

// The tables of a schema whose numbering has no count of a statement yet.
std::string olderNumberedSql(const QString& schema, const char* what)
{
    return std::string("SELECT ") + what +
           " FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
           "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = " + quotedLiteral(schema.toStdString()) +
           " AND t.tgname = 'gk_recno' AND NOT EXISTS (SELECT 1 FROM pg_trigger f WHERE f.tgrelid = t.tgrelid "
           "AND f.tgname = 'gk_recno_first')";
}

} // namespace

QStringList numberingSql(const QString& schema, const QString& table)
{
    return {rowFunctionSql(schema, table), rowTriggerSql(schema, table), firstFunctionSql(schema),
            firstTriggerSql(schema, table),  lastFunctionSql(schema),     lastTriggerSql(schema, table)};
}

QString renumberingSql(const QString& schema, const QString& table)
{
    // The triggers stay with the table; its function names the table, so it is made anew, and
    // a table numbered an older way gets the statement's triggers beside its own.
    QString steps;
    for (const QString& step : numberingSql(schema, table))
        steps += QStringLiteral("EXECUTE '%1'; ").arg(doubledQuotes(step));
    return QStringLiteral("DO $gkdo$ BEGIN IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass('%1') "
                          "AND tgname = 'gk_recno') THEN %2END IF; END $gkdo$")
        .arg(doubledQuotes(schema + u'.' + table), steps);
}

std::string olderNumberingExists(const QString& schema)
{
    return "EXISTS (" + olderNumberedSql(schema, "1") + ")";
}

void upgradeNumbering(PgSession& session, const QString& schema, std::int64_t writerKey)
{
    // Inside a caller's transaction the upgrade would commit it: it waits for an opening outside.
    if (PQtransactionStatus(session.handle()) != PQTRANS_IDLE)
        return;
    session.exec("BEGIN");
    try {
        const Result locked = session.exec("SET LOCAL lock_timeout = '2s'; SELECT pg_try_advisory_xact_lock(" +
                                           std::to_string(writerKey) + ")");
        if (PQgetvalue(locked.get(), 0, 0)[0] == 't') {
            // Listed under the lock: another station may have upgraded them meanwhile.
            const Result older = session.exec(olderNumberedSql(schema, "c.relname"));
            for (int i = 0; i < PQntuples(older.get()); ++i)
                session.exec(numberingSql(quoteIdent(schema), quoteIdent(QString::fromUtf8(PQgetvalue(older.get(), i, 0))))
                                 .join(u';')
                                 .toStdString());
        }
        session.exec("COMMIT");
    } catch (const EngineError&) {
        // The older numbering still numbers right; a later opening tries again.
        PQclear(PQexec(session.handle(), "ROLLBACK"));
    }
}

} // namespace gk::engine::server
