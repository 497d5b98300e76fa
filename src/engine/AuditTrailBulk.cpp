// The bulk writers of the audit trail: a tool's change of many rows made with the row triggers
// quiet, and the entries the triggers would have written recorded by one statement.

#include "engine/AuditTrail.h"

#include "engine/AuditTrailSql.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/PageCache.h"
#include "engine/StepClock.h"
#include "engine/WriteBehind.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>

namespace gk::engine::audit {

using namespace sql;

namespace {

bool recordsInBulk(Connection& c, const QString& alias, const QString& table)
{
    return hasRowTriggers(c, alias, table) && c.auditSuspension() == 0;
}

// The record numbers as a JSON array, which SQLite's json_each hands to an IN: a million
// numbers are one bound text rather than a table filled row by row.
QString jsonList(const std::vector<std::int64_t>& numbers)
{
    std::string text;
    text.reserve(numbers.size() * 8 + 2);
    text += '[';
    char digits[24];
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += ',';
        text.append(digits, std::to_chars(digits, digits + sizeof digits, numbers[i]).ptr);
    }
    text += ']';
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace

void appendRecorded(Connection& c, const QString& alias, const QString& table, const std::function<void()>& append)
{
    if (!recordsInBulk(c, alias, table)) {
        append();
        return;
    }
    const QString on = c.qualified(alias, table);
    Statement last = c.prepare(QStringLiteral("SELECT ifnull(max(\"_recno\"), 0) FROM %1").arg(on));
    last.step();
    const std::int64_t before = last.columnInt(0);
    last.reset();
    const TableDef def = c.tableDef(alias, table);
    {
        // A quiet trigger still runs its program for every row, and SQLite first copies every
        // row of an INSERT ... SELECT aside when the table has an insert trigger: taken away.
        const Suspended quiet(c);
        withoutRowTriggers(c, alias, def.name, append);
    }
    // The triggers' entry, row for row: the same values, in the order the rows were stored.
    const QString row = QStringLiteral("r");
    writingEntries(c, [&] {
        Statement st = c.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT '%3', r.\"_recno\", %4, ?, ?, gk_sled_time(), "
                                                "%5, %6 FROM %7 AS r WHERE r.\"_recno\" > ? ORDER BY r.\"_recno\"")
                                     .arg(trailOf(c, alias), QLatin1String(EntryColumns), def.name, addedOp(row),
                                          documentOf(def, row), rowValues(def.name, def, row), on));
        st.bindText(1, actorUser());
        st.bindText(2, actorWorkstation());
        st.bindInt(3, before);
        st.run();
    });
}

void setRecorded(Connection& c, const QString& alias, const QString& table, const std::vector<std::int64_t>& recnos,
                 const QString& field, const Value& value, BulkSteps* steps)
{
    BulkSteps unused;
    BulkSteps& took = steps ? *steps : unused;
    if (recnos.empty())
        return;
    const TableDef def = c.tableDef(alias, table);
    const int at = def.fieldIndex(field);
    if (at < 0 || def.fields[at].name.compare(QLatin1String("sif_nal"), Qt::CaseInsensitive) == 0)
        throw EngineError(QStringLiteral("Polja %1 tabele %2 ni mogoče nastaviti v enem koraku.").arg(field, def.name));
    const FieldDef& f = def.fields[at];
    const QString on = c.qualified(alias, def.name);
    const QString column = quoteIdent(f.name);
    // The entries follow the list: each number once, in ascending order, as the change takes them.
    std::vector<std::int64_t> ordered;
    const bool ascending = std::adjacent_find(recnos.begin(), recnos.end(), std::greater_equal<>()) == recnos.end();
    if (!ascending) {
        ordered = recnos;
        std::sort(ordered.begin(), ordered.end());
        ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    }
    const std::vector<std::int64_t>& numbers = ascending ? recnos : ordered;
    if (c.onServer()) {
        // The server's triggers record each row; a run of consecutive numbers is one statement.
        Statement st = c.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"_recno\" BETWEEN ? AND ?").arg(on, column));
        for (std::size_t i = 0; i < numbers.size();) {
            std::size_t last = i;
            while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
                ++last;
            st.reset();
            st.bind(1, f, value);
            st.bindInt(2, numbers[i]);
            st.bindInt(3, numbers[last]);
            st.run();
            i = last + 1;
        }
        return;
    }
    const QString list = jsonList(numbers);
    const QString rows = QStringLiteral("\"_recno\" IN (SELECT value FROM json_each(?2))");
    const bool recording = recordsInBulk(c, alias, def.name);
    // The rows' pages and the trail's new ones stay in memory until the commit.
    QStringList written{alias};
    if (const QString trail = attachedTrail(c, alias); recording && !trail.isEmpty())
        written << trail;
    const LargerPageCache cache(c, written);
    // Such a change rewrites most of the table's pages: the disk takes them while it runs.
    const WriteBehind behind(c);
    if (recording) {
        const StepClock clock(took.trail);
        // The trigger's entry of a change of this one field, {"field": [before, after]}, for the
        // rows it changes, in the order of their numbers as the change below takes them.
        writingEntries(c, [&] {
            // The list leads and each row is fetched by its number, in the list's order: an IN
            // would first copy the list into a b-tree to look the numbers up in.
            Statement st = c.prepare(
                QStringLiteral("INSERT INTO %1 (%2) SELECT '%3', r.\"_recno\", '%4', ?3, ?4, gk_sled_time(), %5, "
                               "gk_sled_change('%6', %7, %8) FROM json_each(?2) AS k CROSS JOIN %9 AS r "
                               "ON r.\"_recno\" = k.value WHERE r.%10 IS NOT ?1")
                    .arg(trailOf(c, alias), QLatin1String(EntryColumns), def.name, QLatin1String(Changed),
                         documentOf(def, QStringLiteral("r")), f.name, valueOf(def.name, f, QStringLiteral("r")),
                         trailValue(def.name, f, QStringLiteral("?1")), on, column));
            st.bind(1, f, value);
            st.bindText(2, list);
            st.bindText(3, actorUser());
            st.bindText(4, actorWorkstation());
            st.run();
        });
    }
    const auto change = [&] {
        const StepClock clock(took.change);
        Statement st = c.prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3").arg(on, column, rows));
        st.bind(1, f, value);
        st.bindText(2, list);
        st.run();
    };
    if (recording)
        withoutRowTriggers(c, alias, def.name, change);
    else
        change();
}

} // namespace gk::engine::audit
