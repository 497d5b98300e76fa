/*
 * Keeps debit, credit and line count summed per account, period and cost centre in step with the
 * PROMGK lines they derive from. Code that changes lines first calls ensureAccountTurnover, then
 * takes the differences from the cursor's buffer before storing, and adds them after a successful
 * store in the same transaction. Additions share one upsert text, so a key's row is created or
 * increased as needed. Filling the table and checking it both use the same grouped query over
 * PROMGK.
 */
#include "domain/posting/AccountTurnover.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Value.h"
#include "engine/Workspace.h"
#include "schema/Tables.h"

namespace gk::domain {

namespace {

using engine::Connection;
using engine::FieldDef;
using engine::Statement;
using engine::Value;

const QString Gk = QStringLiteral("GK");
const QString Kept = QStringLiteral("PROMKON");
// Rows fed to an insert are matched to these columns by position, so each source must deliver its
// values in this order.
const QString Columns = QStringLiteral("\"sif_kon\", \"sif_ob\", \"sif_sm\", \"debet\", \"kredit\", \"st_knjizb\"");

const FieldDef& accountField()
{
    static const FieldDef f = FieldDef::C(QStringLiteral("sif_kon"), 10);
    return f;
}

const FieldDef& periodField()
{
    static const FieldDef f = FieldDef::C(QStringLiteral("sif_ob"), 2);
    return f;
}

const FieldDef& costCentreField()
{
    static const FieldDef f = FieldDef::C(QStringLiteral("sif_sm"), 4);
    return f;
}

// Rows of `source` (with the six columns) added to the kept rows of their keys.
QString addingInsert(Connection& c, const QString& source)
{
    // "WHERE true" tells SQLite's parser that ON CONFLICT belongs to the insert, not a join.
    // The kept row is named by its alias: unqualified, a server finds its columns ambiguous
    // with the proposed row's.
    return QStringLiteral("INSERT INTO %1 AS k (%2) %3 ON CONFLICT (\"sif_kon\", \"sif_ob\", \"sif_sm\") DO UPDATE "
                          "SET \"debet\" = k.\"debet\" + excluded.\"debet\", "
                          "\"kredit\" = k.\"kredit\" + excluded.\"kredit\", "
                          "\"st_knjizb\" = k.\"st_knjizb\" + excluded.\"st_knjizb\"")
        .arg(c.qualified(Gk, Kept), Columns, source);
}

// On a server every key goes in one statement, a column to an array: each statement more is
// a round trip and a call of the table's triggers.
void addInOneStatement(Connection& c, const TurnoverChanges& changes)
{
    // unnest pairs the arrays by position, so the six lists must be filled together, one element
    // per key. The keys must also be distinct: PostgreSQL refuses an ON CONFLICT DO UPDATE that
    // would touch the same row twice, and the map guarantees that.
    Statement& st = c.cached(addingInsert(
        c, QStringLiteral("SELECT * FROM unnest(?::text[], ?::text[], ?::text[], ?::bigint[], ?::bigint[], "
                          "?::bigint[]) WHERE true")));
    QList<Value> accounts, periods, centres, debits, credits, lines;
    for (const auto& [key, change] : changes) {
        accounts << Value(key.account);
        periods << Value(key.period);
        centres << Value(key.costCentre);
        debits << Value(change.debit.rescaled(2));
        credits << Value(change.credit.rescaled(2));
        lines << Value(engine::Decimal(change.lines, 0));
    }
    const FieldDef amount = FieldDef::N(QStringLiteral("debet"), 19, 2);
    st.reset();
    st.bindStoredArray(1, accountField(), accounts);
    st.bindStoredArray(2, periodField(), periods);
    st.bindStoredArray(3, costCentreField(), centres);
    st.bindStoredArray(4, amount, debits);
    st.bindStoredArray(5, amount, credits);
    st.bindStoredArray(6, FieldDef::N(QStringLiteral("st_knjizb"), 19), lines);
    st.run();
}

// Expects an empty table: this plain insert has no ON CONFLICT clause, so rows already there would
// collide with the new sums.
void fill(Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 AS t").arg(c.qualified(Gk, Kept), Columns,
                                                                        turnoverRelation(c, false)));
}

// With sign +1 the row's amounts and one line are added to the change, with -1 they are taken off.
void add(KeptTurnover& to, const QList<Value>& row, const engine::TableDef& def, int sign)
{
    const engine::Decimal debit = row[def.fieldIndex(QStringLiteral("debet"))].toDecimal();
    const engine::Decimal credit = row[def.fieldIndex(QStringLiteral("kredit"))].toDecimal();
    to.debit += sign > 0 ? debit : -debit;
    to.credit += sign > 0 ? credit : -credit;
    to.lines += sign;
}

// Codes are brought to their column widths so that the old and new versions of an unchanged code
// meet in one map entry and can cancel out.
TurnoverKey keyOf(const QList<Value>& row, const engine::TableDef& def)
{
    const auto code = [&](const char* name, int width) {
        return engine::fitText(row[def.fieldIndex(QLatin1String(name))].toText(), width);
    };
    return {code("sif_kon", 10), code("sif_ob", 2), code("sif_sm", 4)};
}

} // namespace

// Both forms yield the same six columns and skip rows marked deleted, so a caller can exchange one
// for the other in a FROM clause; the caller adds the alias.
QString turnoverRelation(Connection& c, bool kept)
{
    if (kept)
        return QStringLiteral("(SELECT %1 FROM %2 WHERE \"_del\" = 0)").arg(Columns, c.qualified(Gk, Kept));
    return QStringLiteral("(SELECT \"sif_kon\", \"sif_ob\", \"sif_sm\", sum(\"debet\") AS \"debet\", "
                          "sum(\"kredit\") AS \"kredit\", count(*) AS \"st_knjizb\" FROM %1 WHERE \"_del\" = 0 "
                          "GROUP BY \"sif_kon\", \"sif_ob\", \"sif_sm\")")
        .arg(c.qualified(Gk, QStringLiteral("PROMGK")));
}

// Works from the buffer's pending rows, so it belongs before the store. A line of 100.00 debit
// moved from cost centre 10 to 20 gives +100.00 and +1 line under 20, and -100.00 and -1 line
// under 10. A new row only adds, a deleted stored row only subtracts, and a row both new and
// deleted does neither.
TurnoverChanges pendingAccountTurnover(const engine::Cursor& lines)
{
    TurnoverChanges changes;
    const engine::TableDef& def = lines.def();
    const auto buffer = lines.snapshot();
    for (const auto& [recno, row] : buffer->pending) {
        if (!row.deleted)
            add(changes[keyOf(row.current, def)], row.current, def, +1);
        if (!row.isNew())
            add(changes[keyOf(row.original, def)], row.original, def, -1);
    }
    // An edit that touches neither key nor amounts cancels to zero; dropping it spares a pointless
    // write.
    std::erase_if(changes, [](const auto& change) { return change.second.isZero(); });
    return changes;
}

// Negative changes subtract through the same upsert, and a key that reaches zero keeps its row.
// The table must already exist.
void addToAccountTurnover(engine::Workspace& ws, const TurnoverChanges& changes)
{
    if (changes.empty())
        return;
    Connection& c = ws.connection();
    ws.ensureWriting();
    if (c.onServer()) {
        addInOneStatement(c, changes);
        return;
    }
    Statement& st = c.cached(addingInsert(c, QStringLiteral("VALUES (?, ?, ?, ?, ?, ?)")));
    for (const auto& [key, change] : changes) {
        st.reset();
        st.bind(1, accountField(), Value(key.account));
        st.bind(2, periodField(), Value(key.period));
        st.bind(3, costCentreField(), Value(key.costCentre));
        // Amounts are bound as whole hundredths: 12.50 goes in as 1250.
        st.bindInt(4, change.debit.rescaled(2).units());
        st.bindInt(5, change.credit.rescaled(2).units());
        st.bindInt(6, change.lines);
        st.run();
    }
}

// The copy must come before the emptying, or only zeros would be carried over. With 100.00 on two
// lines under `from` and 50.00 on one under `to`, `to` ends at 150.00 on three lines and `from` at
// zero. No transaction is opened here, so the caller's has to hold both statements together.
void moveAccountTurnover(engine::Workspace& ws, const QString& from, const QString& to)
{
    if (engine::fitText(from, 10) == engine::fitText(to, 10))
        return; // adding the account to itself would count it twice
    Connection& c = ws.connection();
    ws.ensureWriting();
    {
        Statement st = c.prepare(addingInsert(
            c, QStringLiteral("SELECT ?, \"sif_ob\", \"sif_sm\", \"debet\", \"kredit\", \"st_knjizb\" FROM %1 "
                              "WHERE \"sif_kon\" = ? AND \"_del\" = 0 AND true")
                   .arg(c.qualified(Gk, Kept))));
        st.bind(1, accountField(), Value(to));
        st.bind(2, accountField(), Value(from));
        st.run();
    }
    // Emptied rather than removed: the rows keep their record numbers.
    Statement st = c.prepare(QStringLiteral("UPDATE %1 SET \"debet\" = 0, \"kredit\" = 0, \"st_knjizb\" = 0 "
                                            "WHERE \"sif_kon\" = ? AND \"_del\" = 0")
                                 .arg(c.qualified(Gk, Kept)));
    st.bind(1, accountField(), Value(from));
    st.run();
}

// Returns false only when the table is absent and GK is read-only, and the caller then skips its
// additions. Call it before storing changed lines: a fill made afterwards would already include
// them, and adding the differences would count them twice.
bool ensureAccountTurnover(engine::Workspace& ws)
{
    Connection& c = ws.connection();
    if (c.tableExists(Gk, Kept))
        return true;
    if (c.isReadOnly(Gk))
        return false;
    ws.atomically([&] {
        ws.ensureWriting();
        if (c.tableExists(Gk, Kept)) // made by another workstation while this one waited
            return true;
        engine::createTable(c, Gk, schema::tableOf(schema::Database::Gk, Kept));
        fill(c);
        return true;
    });
    return true;
}

void rebuildAccountTurnover(engine::Workspace& ws)
{
    Connection& c = ws.connection();
    if (!c.tableExists(Gk, Kept)) {
        ensureAccountTurnover(ws); // made and filled: nothing left to rebuild
        return;
    }
    ws.atomically([&] {
        ws.ensureWriting();
        // Rows marked deleted go too, so none is left to collide with the fill. Sharing its
        // transaction means a failed fill does not leave the table empty.
        c.exec(QStringLiteral("DELETE FROM %1").arg(c.qualified(Gk, Kept)));
        fill(c);
        return true;
    });
}

// Kept rows count as plus and the sums over the lines as minus, so a matching key comes to zero.
// Kept 150.00 against lines of 100.00 leaves 50.00 and lists the account, once however many of its
// keys differ. A kept row of zeros without lines is no difference.
QStringList accountTurnoverDifferences(engine::Workspace& ws)
{
    Connection& c = ws.connection();
    if (!c.tableExists(Gk, Kept))
        return {};
    Statement st = c.prepare(
        QStringLiteral("SELECT DISTINCT \"sif_kon\" FROM (SELECT \"sif_kon\", \"sif_ob\", \"sif_sm\", \"debet\", "
                       "\"kredit\", \"st_knjizb\" FROM %1 AS k UNION ALL SELECT \"sif_kon\", \"sif_ob\", \"sif_sm\", "
                       "-\"debet\", -\"kredit\", -\"st_knjizb\" FROM %2 AS l) AS d "
                       "GROUP BY \"sif_kon\", \"sif_ob\", \"sif_sm\" "
                       "HAVING sum(\"debet\") <> 0 OR sum(\"kredit\") <> 0 OR sum(\"st_knjizb\") <> 0 "
                       "ORDER BY \"sif_kon\"")
            .arg(turnoverRelation(c, true), turnoverRelation(c, false)));
    QStringList accounts;
    while (st.step())
        accounts << st.columnText(0).trimmed();
    return accounts;
}

QString accountTurnoverMessage(const QString& account)
{
    return QStringLiteral("Promet konta %1 se ne ujema s knjižbami; popravi ga Sumiranje.").arg(account);
}

} // namespace gk::domain
