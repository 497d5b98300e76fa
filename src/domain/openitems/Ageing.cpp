/*
 * Sorts amounts into five bands by how long before today they were due, in C++ for single lines
 * and as an SQL expression for sums over many rows. Both take their limits from bandStarts(), and
 * the numbers the SQL yields are the positions of AgeBand, which partnerFigures() uses as indexes
 * into the bands. A change to the bands therefore has to be made in ageBand() and ageBandSql()
 * together.
 */
#include "domain/openitems/Ageing.h"

#include "engine/Connection.h"
#include "engine/Field.h"
#include "engine/Workspace.h"

namespace gk::domain {

namespace {

// The earliest due date of each overdue band but the last: a line due on that date or later
// (and before today) is in the band.
std::array<QDate, 3> bandStarts(const QDate& today)
{
    // For 30 September these are 31 August, 1 August and 2 July.
    return {today.addDays(-30), today.addDays(-60), today.addDays(-90)};
}

} // namespace

AgeBand ageBand(const QDate& due, const QDate& today)
{
    if (!due.isValid() || due >= today)
        return AgeBand::NotDue;
    const auto starts = bandStarts(today);
    if (due >= starts[0])
        return AgeBand::Days1To30;
    if (due >= starts[1])
        return AgeBand::Days31To60;
    if (due >= starts[2])
        return AgeBand::Days61To90;
    return AgeBand::Over90;
}

QString ageBandCaption(AgeBand band)
{
    switch (band) {
    case AgeBand::NotDue:
        return QStringLiteral("Ni zapadlo");
    case AgeBand::Days1To30:
        return QStringLiteral("1–30 dni");
    case AgeBand::Days31To60:
        return QStringLiteral("31–60 dni");
    case AgeBand::Days61To90:
        return QStringLiteral("61–90 dni");
    case AgeBand::Over90:
        return QStringLiteral("nad 90 dni");
    }
    return {};
}

void Ageing::add(const QDate& due, const QDate& today, const engine::Decimal& debit, const engine::Decimal& credit)
{
    bands[static_cast<std::size_t>(ageBand(due, today))] += debit - credit;
}

engine::Decimal Ageing::total() const
{
    engine::Decimal sum(0, 2);
    for (const engine::Decimal& b : bands)
        sum += b;
    return sum;
}

// Bands of 0, -50 and 20 sum to -30 and come back as 0, 50 and -20; a total of zero or more leaves
// them as they are.
Ageing Ageing::facingBalance() const
{
    if (!total().isNegative())
        return *this;
    Ageing turned;
    for (std::size_t i = 0; i < bands.size(); ++i)
        turned.bands[i] = -bands[i];
    return turned;
}

// The four dates must be bound in the order given, today first, at the place where the expression
// stands in the statement.
engine::Condition ageBandSql(const QString& dueColumn, const QDate& today)
{
    const auto starts = bandStarts(today);
    const QString c = engine::quoteIdent(dueColumn);
    // ISO text orders as the dates do; the empty date sorts before every date, so it is
    // caught first.
    return {QStringLiteral("CASE WHEN %1 = '' OR %1 >= ? THEN 0 WHEN %1 >= ? THEN 1 WHEN %1 >= ? THEN 2 "
                           "WHEN %1 >= ? THEN 3 ELSE 4 END")
                .arg(c),
            {engine::Value(today.toString(Qt::ISODate)), engine::Value(starts[0].toString(Qt::ISODate)),
             engine::Value(starts[1].toString(Qt::ISODate)), engine::Value(starts[2].toString(Qt::ISODate))}};
}

PartnerFigures partnerFigures(engine::Workspace& ws, const QString& sifPp, const engine::Condition& inView,
                              const QDate& today)
{
    engine::Connection& c = ws.connection();
    const engine::Condition band = ageBandSql(QStringLiteral("datum_val"), today);
    const QString view = inView.isEmpty() ? QStringLiteral("TRUE") : QStringLiteral("(%1)").arg(inView.sql);
    // sif_pp first, so that SQLite walks the partner's rows of the sif_pp tag and no other.
    engine::Statement& st = c.cached(
        QStringLiteral("SELECT coalesce(sum(CASE WHEN %1 THEN \"debet\" END), 0), "
                       "coalesce(sum(CASE WHEN %1 THEN \"kredit\" END), 0), "
                       "coalesce(sum(CASE WHEN \"zaprta\" = 0 THEN \"debet\" - \"kredit\" END), 0), %2 AS band "
                       "FROM %3 WHERE \"sif_pp\" = ? AND \"_del\" = 0 GROUP BY band")
            .arg(view, band.sql, c.qualified(QStringLiteral("GK"), QStringLiteral("PROMSA"))));
    // Parameters follow their places in the text: the view condition stands in it twice, so its
    // values are bound twice, then come the band's dates and last the partner.
    int i = 1;
    for (int twice = 0; twice < 2; ++twice)
        for (const engine::Value& p : inView.params)
            st.bindAny(i++, p);
    for (const engine::Value& p : band.params)
        st.bindAny(i++, p);
    const engine::TableDef def = c.tableDef(QStringLiteral("GK"), QStringLiteral("PROMSA"));
    st.bind(i, def.field(QStringLiteral("sif_pp")), engine::Value(sifPp));
    PartnerFigures f;
    while (st.step()) {
        // Rows come one per band, so debit and credit are added up across them, while each open
        // balance is simply put in its band. The sums are whole hundredths: 12345 is 123.45.
        f.debit += engine::Decimal(st.columnInt(0), 2);
        f.credit += engine::Decimal(st.columnInt(1), 2);
        const auto b = st.columnInt(3);
        if (b >= 0 && b < AgeBandCount)
            f.ageing.bands[static_cast<std::size_t>(b)] = engine::Decimal(st.columnInt(2), 2);
    }
    // The statement is cached and outlives this call, so it is reset here rather than left open on
    // its read.
    st.reset();
    return f;
}

} // namespace gk::domain
