/*
 * Turns the audit trails of the attached databases into one readable list. createTrailView first
 * stores the field names of the watched tables in a temporary table, then builds one SELECT per
 * trail and joins them into a temporary view, where operation codes and stored JSON become words.
 * The words for operations come from operationName, so view and callers agree. trailCondition
 * narrows that view by its column names; it does not test the range of days itself, which is left
 * to checkTrailFilter.
 */
#include "domain/audit/TrailReview.h"

#include "engine/AuditTrail.h"
#include "engine/Error.h"
#include "schema/Views.h"

namespace gk::domain {

namespace {

const QStringList WatchedAliases{QStringLiteral("GK"), QStringLiteral("KPI"), QStringLiteral("SIFRANTI")};

QString operationCase()
{
    using namespace engine::audit;
    // The codes are written into the text as literals, since a view cannot hold bound parameters.
    // Summary has no WHEN of its own: it falls to ELSE, as does an unknown code, just as in
    // operationName.
    return QStringLiteral("CASE op WHEN '%1' THEN '%2' WHEN '%3' THEN '%4' WHEN '%5' THEN '%6' WHEN '%7' THEN '%8' "
                          "ELSE '%9' END")
        .arg(QLatin1String(Added), operationName(QLatin1String(Added)), QLatin1String(Changed),
             operationName(QLatin1String(Changed)), QLatin1String(MarkedDeleted),
             operationName(QLatin1String(MarkedDeleted)), QLatin1String(PackedAway),
             operationName(QLatin1String(PackedAway)), operationName(QLatin1String(Summary)));
}

// The names of the watched tables' fields by position, which the entries of whole rows
// leave out: a TEMP table of the connection, made with the view.
const char* FieldNames = "gk_sled_polja";

void fillFieldNames(engine::Connection& c)
{
    const QString names = QLatin1String(FieldNames);
    schema::replaceTempTable(c, names, QStringLiteral("tabela TEXT, i INTEGER, ime TEXT, PRIMARY KEY (tabela, i)"));
    engine::Statement st = c.prepare(QStringLiteral("INSERT INTO %1 (tabela, i, ime) VALUES (?, ?, ?)").arg(names));
    for (const QString& alias : WatchedAliases) {
        if (!c.hasDatabase(alias))
            continue;
        for (const QString& table : engine::audit::watchedTables(alias)) {
            // A watched table that this database lacks is passed over; its whole-row entries would
            // then show positions instead of names.
            if (!c.tableExists(alias, table))
                continue;
            const engine::TableDef def = c.tableDef(alias, table);
            for (int i = 0; i < def.fields.size(); ++i) {
                // One prepared statement serves every field, so it is reset before new values are
                // bound.
                st.reset();
                st.bindText(1, def.name);
                // The view joins on this name and the zero-based position, so both must match what
                // the trail's entries hold.
                st.bindInt(2, i);
                st.bindText(3, def.fields[i].name);
                st.run();
            }
        }
    }
}

// "field: before → after; ..." for a change, "field: value; ..." over the non-blank values of
// a whole row, a summary's own text as it is; in the JSON functions of the storage.
QString changesInWords(const engine::Connection& c)
{
    // A change is a JSON object of field to [before, after]: {"ime":["A","B"]} reads "ime: A → B".
    // A whole row is an array by position: ["12","",0,"X"] shows only positions 0 and 3. A null
    // drops out too, because joining text to null gives null, which the aggregate skips. WITH
    // ORDINALITY counts from 1, hence j.n - 1 to meet the stored positions.
    if (c.onServer())
        return QStringLiteral(
                   "CASE op WHEN '%1' THEN (SELECT string_agg(j.key || ': ' || coalesce(j.value->>0, '') || ' → ' "
                   "|| coalesce(j.value->>1, ''), '; ' ORDER BY j.n) "
                   "FROM json_each(t.polja::json) WITH ORDINALITY AS j(key, value, n)) "
                   "WHEN '%2' THEN polja "
                   "ELSE (SELECT string_agg(coalesce(f.ime, (j.n - 1)::text) || ': ' || (j.e #>> '{}'), '; ' "
                   "ORDER BY j.n) FROM json_array_elements(t.polja::json) WITH ORDINALITY AS j(e, n) "
                   "LEFT JOIN %3 f ON f.tabela = t.tabela AND f.i = j.n - 1 "
                   "WHERE NOT (json_typeof(j.e) = 'string' AND j.e #>> '{}' = '') "
                   "AND NOT (json_typeof(j.e) = 'number' AND j.e::text = '0')) END")
            .arg(QLatin1String(engine::audit::Changed), QLatin1String(engine::audit::Summary),
                 QLatin1String(FieldNames));
    // Here json_each already numbers array elements from 0, so the key joins to the position
    // directly.
    return QStringLiteral(
               "CASE op WHEN '%1' THEN (SELECT group_concat(key || ': ' || coalesce(json_extract(value, '$[0]'), '') "
               "|| ' → ' || coalesce(json_extract(value, '$[1]'), ''), '; ') FROM json_each(polja)) "
               "WHEN '%2' THEN polja "
               "ELSE (SELECT group_concat(coalesce(f.ime, j.key) || ': ' || j.value, '; ') FROM json_each(polja) AS j "
               "LEFT JOIN %3 AS f ON f.tabela = t.tabela AND f.i = j.key "
               "WHERE j.value IS DISTINCT FROM '' AND j.value IS DISTINCT FROM 0) END")
        .arg(QLatin1String(engine::audit::Changed), QLatin1String(engine::audit::Summary), QLatin1String(FieldNames));
}

} // namespace

QStringList trailColumns()
{
    // The names must match the view's columns; id and op are in the view as well but are not
    // shown.
    return {"cas", "sif_up", "postaja", "tabela", "recno", "operacija", "dokument", "spremembe"};
}

void createTrailView(engine::Connection& c)
{
    QStringList parts;
    for (const QString& alias : WatchedAliases) {
        if (!c.hasDatabase(alias) || c.isReadOnly(alias))
            continue;
        parts << QStringLiteral("SELECT id, cas, sif_up, postaja, tabela, recno, op, %1 AS operacija, dokument, "
                                "%2 AS spremembe FROM %3 AS t")
                     .arg(operationCase(), changesInWords(c), engine::audit::trailOf(c, alias));
    }
    // With no trail to read, the joined SELECT would be empty text and no view could be made from
    // it.
    if (parts.isEmpty())
        throw engine::EngineError(QStringLiteral("Revizijska sled ni odprta."));
    // The names go in first because the view's text refers to their table, and PostgreSQL resolves
    // it when the view is made.
    fillFieldNames(c);
    schema::replaceTempView(c, QString::fromLatin1(TrailView), parts.join(u" UNION ALL "));
}

QStringList trailTables()
{
    QStringList tables;
    for (const QString& alias : WatchedAliases)
        tables << engine::audit::watchedTables(alias);
    return tables;
}

QString operationName(const QString& op)
{
    using namespace engine::audit;
    if (op == QLatin1String(Added))
        return QStringLiteral("dodan");
    if (op == QLatin1String(Changed))
        return QStringLiteral("spremenjen");
    if (op == QLatin1String(MarkedDeleted))
        return QStringLiteral("označen za brisanje");
    if (op == QLatin1String(PackedAway))
        return QStringLiteral("odstranjen");
    return QStringLiteral("povzetek");
}

std::optional<Refusal> checkTrailFilter(const TrailFilter& filter)
{
    // Equal bounds pass and mean a single day; with one bound missing there is nothing to compare.
    if (filter.od.isValid() && filter.do_.isValid() && filter.od > filter.do_)
        return Refusal{QStringLiteral("Začetni datum je za končnim."), QStringLiteral("do")};
    return std::nullopt;
}

engine::Condition trailCondition(const TrailFilter& filter)
{
    QStringList parts;
    engine::Condition c;
    // Condition and value are added together, so the question marks and the parameters stay in the
    // same order.
    const auto add = [&](const QString& sql, const engine::Value& v) {
        parts << sql;
        c.params << v;
    };
    if (!filter.tabela.trimmed().isEmpty())
        add(QStringLiteral("tabela = ?"), engine::Value(filter.tabela.trimmed().toUpper()));
    if (!filter.sif_up.trimmed().isEmpty())
        add(QStringLiteral("sif_up = ?"), engine::Value(filter.sif_up.trimmed()));
    // The time is "YYYY-MM-DD HH:MM:SS": a day's bounds compare as text.
    if (filter.od.isValid())
        add(QStringLiteral("cas >= ?"), engine::Value(filter.od.toString(Qt::ISODate)));
    // The bound is the start of the following day: for 2024-03-31 the test is cas < '2024-04-01',
    // which keeps "2024-03-31 23:59:59". Comparing with <= '2024-03-31' would lose that whole day,
    // as the longer text sorts after its prefix.
    if (filter.do_.isValid())
        add(QStringLiteral("cas < ?"), engine::Value(filter.do_.addDays(1).toString(Qt::ISODate)));
    if (!filter.dokument.trimmed().isEmpty())
        add(QStringLiteral("dokument = ?"), engine::Value(filter.dokument.trimmed()));
    // With no filter set, the condition is empty text without parameters.
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

} // namespace gk::domain
