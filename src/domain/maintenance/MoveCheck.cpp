/*
 * Checks that a copy of tables holds the same data as its source by comparing totals instead of
 * rows. tableFigures asks SQL for one row of counts and sums per table; compareFigures pairs the
 * tables of both sides by name and turns each pair into printable lines and a number of
 * differences. The figures of both sides must be read before comparing, since the comparison
 * touches no database.
 */
#include "domain/maintenance/MoveCheck.h"

#include "domain/common/DisplayFormat.h"
#include "engine/Connection.h"
#include "engine/Field.h"

#include <QHash>

#include <algorithm>

namespace gk::domain {

using engine::FieldDef;
using engine::FieldType;
using engine::quoteIdent;

namespace {

// A sum of record numbers or of units can pass what one field holds: read it as wide as the
// engine's units go.
constexpr int SumDigits = 18;

// SQL's sum over no rows is null, which becomes zero here, so an empty table compares equal to
// another empty one.
engine::Decimal sumAt(const engine::Statement& st, int column, int scale)
{
    if (st.columnIsNull(column)) // the sum over no rows
        return engine::Decimal(0, scale);
    return st.column(column, FieldDef::N(QStringLiteral("sum"), SumDigits, scale)).toDecimal();
}

QString count(std::int64_t n)
{
    return formatAmount(engine::Decimal(n, 0));
}

QString tableName(const TableFigures& f)
{
    return f.database + u'.' + f.table;
}

// Upper case makes the pairing of tables independent of how either side spells them: "gk.Promgk"
// and "GK.PROMGK" give one key.
QString key(const TableFigures& f)
{
    return tableName(f).toUpper();
}

void differ(MoveComparison& out, const TableFigures& f, const QString& what, const QString& source,
            const QString& target)
{
    out.lines << QStringLiteral("%1, %2: izvor %3, cilj %4").arg(tableName(f), what, source, target);
    ++out.differences;
}

void compareTable(MoveComparison& out, const TableFigures& s, const TableFigures& t)
{
    // The count on entry tells whether this table added a difference; the line of agreement is
    // written only if it did not.
    const int before = out.differences;
    if (s.rows != t.rows)
        differ(out, s, QStringLiteral("število vrstic"), count(s.rows), count(t.rows));
    if (s.deleted != t.deleted)
        differ(out, s, QStringLiteral("brisanih vrstic"), count(s.deleted), count(t.deleted));
    if (s.recnoSum != t.recnoSum)
        differ(out, s, QStringLiteral("vsota zapisnih številk"), count(s.recnoSum), count(t.recnoSum));
    for (const TableFigures::Sum& sum : s.sums) {
        const auto other = std::find_if(t.sums.begin(), t.sums.end(), [&](const TableFigures::Sum& o) {
            return o.field.compare(sum.field, Qt::CaseInsensitive) == 0;
        });
        if (other == t.sums.end())
            differ(out, s, QStringLiteral("polje ") + sum.field, formatAmount(sum.total), QStringLiteral("ga ni"));
        else if (!(other->total == sum.total))
            differ(out, s, QStringLiteral("polje ") + sum.field, formatAmount(sum.total), formatAmount(other->total));
    }
    // copyFromServer finds the first differing line by looking for one that does not end in "se
    // ujemajo", so this ending must stay the same in both places.
    if (out.differences == before)
        out.lines << QStringLiteral("%1: vrstic %2, od tega brisanih %3, vsote se ujemajo")
                         .arg(tableName(s), count(s.rows), count(s.deleted));
}

} // namespace

TableFigures tableFigures(engine::Connection& c, const QString& alias, const engine::TableDef& def)
{
    // The order is fixed: rows in column 0, deleted rows in 1, the sum of record numbers in 2, and
    // the numeric fields from 3 on. The reading below counts on it.
    QStringList columns{QStringLiteral("count(*)"),
                        QStringLiteral("sum(CASE WHEN \"_del\" <> 0 THEN 1 ELSE 0 END)"),
                        QStringLiteral("sum(\"_recno\")")};
    // Points into `def.fields`, in step with the sums added to `columns`, so that each result gets
    // its field's name and scale back.
    QList<const FieldDef*> numeric;
    for (const FieldDef& f : def.fields) {
        if (f.type != FieldType::Numeric)
            continue;
        columns << QStringLiteral("sum(%1)").arg(quoteIdent(f.name));
        numeric << &f;
    }
    engine::Statement st =
        c.prepare(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u", "), c.qualified(alias, def.name)));
    TableFigures out;
    out.database = alias.toUpper();
    out.table = def.name;
    if (!st.step())
        return out;
    out.rows = sumAt(st, 0, 0).units();
    out.deleted = sumAt(st, 1, 0).units();
    out.recnoSum = sumAt(st, 2, 0).units();
    // The field at index 0 is read from column 3, the one at index 1 from column 4, each with its
    // own scale.
    for (int i = 0; i < numeric.size(); ++i)
        out.sums << TableFigures::Sum{numeric[i]->name, sumAt(st, 3 + i, numeric[i]->scale)};
    return out;
}

MoveComparison compareFigures(const QList<TableFigures>& source, const QList<TableFigures>& target)
{
    MoveComparison out;
    // Holds pointers into `target`, which outlives it. Each source table takes its partner out, so
    // what remains at the end exists only on the target.
    QHash<QString, const TableFigures*> onTarget;
    for (const TableFigures& t : target)
        onTarget.insert(key(t), &t);
    for (const TableFigures& s : source) {
        const TableFigures* t = onTarget.take(key(s));
        if (!t) {
            out.lines << QStringLiteral("%1: tabele ni na cilju").arg(tableName(s));
            ++out.differences;
            continue;
        }
        compareTable(out, s, *t);
    }
    // Goes through the list and not the hash, whose order is arbitrary, so the lines come in the
    // order the target was given.
    for (const TableFigures& t : target) {
        if (!onTarget.contains(key(t)))
            continue;
        out.lines << QStringLiteral("%1: tabele ni na izvoru").arg(tableName(t));
        ++out.differences;
    }
    return out;
}

} // namespace gk::domain
