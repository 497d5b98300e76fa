/*
 * Feeds the interest calculations from the tables and stores what they return. Lines of PROMSA or
 * OBREVNOS and the OBRE rows covering their dates are read into plain lists, which
 * invoiceInterest() or generalInterest() turns into result rows that replace the contents of
 * OBRESTI. A refusal is returned before anything is written. OBRESTI has to be attached first,
 * because the write opens it by its alias.
 */
#include "domain/interest/InterestStore.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/TableTools.h"
#include "engine/TablesInUse.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

namespace gk::domain {

namespace {

const QString Gk = QStringLiteral("GK");
// Both the alias of the attached database and the name of the table in it.
const QString Obresti = QString::fromLatin1(schema::ObrestiName);

QDate dateAt(const engine::Statement& st, int column)
{
    return st.column(column, engine::FieldDef::D(QStringLiteral("d"))).toDate();
}

engine::Decimal amountAt(const engine::Statement& st, int column)
{
    // The column holds hundredths as an integer: 12345 is read as 123.45.
    return engine::Decimal(st.columnInt(column), 2);
}

// Values follow the table's own field list and are matched by name, so the columns may stand in
// any order; a field without a branch below is stored blank.
QList<engine::Value> valuesOf(const engine::TableDef& def, const ObrestiRow& r)
{
    QList<engine::Value> values;
    for (const engine::FieldDef& f : def.fields) {
        const QString& n = f.name;
        engine::Value v = engine::blankValue(f);
        if (n == u"sif_pp") v = r.sifPp;
        else if (n == u"sif_dok") v = r.sifDok;
        else if (n == u"datum_dok") v = r.datumDok;
        else if (n == u"datum_val") v = r.datumVal;
        else if (n == u"datum_obr") v = r.datumObr;
        else if (n == u"datum_izr") v = r.datumIzr;
        else if (n == u"stevdni") v = engine::Value::integer(r.stevdni);
        else if (n == u"realna") v = r.realna;
        else if (n == u"revalo") v = r.revalo;
        else if (n == u"znesek") v = r.znesek;
        else if (n == u"znesek_ra") v = r.znesekRa;
        else if (n == u"znes_rea") v = r.znesRea;
        else if (n == u"znes_rev") v = r.znesRev;
        values << v;
    }
    return values;
}

RateRow rateAt(const engine::Cursor& obre)
{
    // units() counts in the last decimal place, so vrsta is brought to scale 0 first: 30 held with
    // two decimals has 3000 units, at scale 0 it has 30.
    return {obre.date(QStringLiteral("datum_obr")), obre.number(QStringLiteral("realna")),
            obre.number(QStringLiteral("revalorizacijska")),
            static_cast<int>(obre.number(QStringLiteral("vrsta")).rescaled(0).units())};
}

} // namespace

void attachObresti(engine::Workspace& ws, const QString& ledgerFolder)
{
    // SQLite refuses a second ATTACH under a name in use, so a repeated call must skip it.
    if (!ws.connection().hasDatabase(Obresti))
        ws.attach(schema::databaseFile(ledgerFolder, Obresti), Obresti);
}

void fillValueDates(engine::Workspace& ws)
{
    engine::Connection& c = ws.connection();
    const engine::TablesInUse tables(c, {{Gk, QStringLiteral("PROMSA")}}, engine::Use::Shared, ws.name());
    ws.atomically([&] {
        ws.ensureWriting();
        c.exec(QStringLiteral("UPDATE %1 SET \"datum_val\" = \"datum_nal\" WHERE \"datum_val\" = '' AND \"_del\" = 0")
                   .arg(c.qualified(Gk, QStringLiteral("PROMSA"))));
        return true;
    });
}

QList<InvoiceLine> partnerLines(engine::Workspace& ws, const QString& sifPp)
{
    engine::Connection& c = ws.connection();
    const engine::TableDef def = c.tableDef(Gk, QStringLiteral("PROMSA"));
    // sif_pp alone in the condition's lead, so SQLite walks the partner's rows of its tag.
    engine::Statement st = c.prepare(
        QStringLiteral("SELECT \"zap_st\", \"veznidok\", CASE WHEN \"datum_val\" = '' THEN \"datum_nal\" ELSE \"datum_val\" END, "
                       "\"debet\", \"kredit\", \"zaprta\" FROM %1 "
                       "WHERE \"sif_pp\" = ? AND \"_del\" = 0")
            .arg(c.qualified(Gk, QStringLiteral("PROMSA"))));
    st.bind(1, def.field(QStringLiteral("sif_pp")), engine::Value(sifPp));
    QList<InvoiceLine> lines;
    while (st.step())
        lines.append({st.columnInt(0), engine::Decimal(st.columnInt(1), 0), dateAt(st, 2), amountAt(st, 3),
                      amountAt(st, 4), st.columnInt(5) != 0});
    return lines;
}

// With rows dated 1 Jan, 1 Mar and 1 Jun, `from` 15 Apr and `to` 1 Jun, the seek rests on 1 Jun,
// previous() steps back to 1 Mar, and the loop takes that row and stops at 1 Jun.
RateTable ratesBetween(engine::Cursor& obre, const QDate& from, const QDate& to)
{
    QList<RateRow> rows;
    if (!obre.seek({engine::Value(from)})) {
        // Resting on the first row after `from`, or past the end: the row in force is the
        // one before, unless `from` lies before the first row.
        if (obre.eof())
            obre.last();
        else if (!obre.previous())
            obre.first();
    }
    for (bool on = obre.hasRow(); on; on = obre.next()) {
        const RateRow r = rateAt(obre);
        // The first row is taken whatever its date, so the table is empty only when OBRE has no
        // row.
        if (!rows.isEmpty() && r.datumObr >= to)
            break;
        rows.append(r);
    }
    return RateTable(rows);
}

void replaceObresti(engine::Workspace& ws, const QList<ObrestiRow>& rows)
{
    // Opened before the zap: if the exclusive hold is refused, the exception comes while the old
    // rows are still there.
    engine::Cursor obresti(ws, Obresti, Obresti, engine::Use::Exclusive);
    ws.atomically([&] {
        engine::tabletools::zap(ws, Obresti, Obresti);
        for (const ObrestiRow& r : rows)
            obresti.appendRow(valuesOf(obresti.def(), r));
        return true;
    });
}

InterestResult runInvoiceInterest(engine::Workspace& ws, engine::Cursor& obre, const QString& sifPp,
                                  const QDate& calculationDate, InterestMethod method, InterestScope scope)
{
    InterestResult result;
    if (!obre.first()) {
        result.refusal = emptyRatesRefusal(RateTable());
        return result;
    }
    const QList<InvoiceLine> lines = partnerLines(ws, sifPp);
    // Starts at the calculation date and only moves back, so `from` is never after it, even for a
    // partner without lines. The validity test matters because an invalid QDate compares less than
    // any valid one.
    QDate from = calculationDate;
    for (const InvoiceLine& l : lines)
        if (l.datumVal.isValid() && l.datumVal < from)
            from = l.datumVal;
    result = invoiceInterest(sifPp, lines, ratesBetween(obre, from, calculationDate), calculationDate, method, scope);
    if (result.refusal)
        return result;
    // The value dates and the new result are kept together or not at all: a refused OBRESTI
    // (held elsewhere) leaves PROMSA as it was too.
    ws.atomically([&] {
        fillValueDates(ws);
        replaceObresti(ws, result.rows);
        return true;
    });
    return result;
}

InterestResult runGeneralInterest(engine::Workspace& ws, engine::Cursor& obre, engine::Cursor& obrevnos,
                                  const QDate& calculationDate, InterestMethod method)
{
    // The loop below moves the caller's own cursor, so its record is remembered and returned to
    // afterwards; a number not above 0 leaves nothing to return to.
    const std::int64_t kept = obrevnos.recno();
    QList<GeneralLine> lines;
    QDate from = calculationDate;
    for (bool on = obrevnos.first(); on; on = obrevnos.next()) {
        const GeneralLine l{obrevnos.number(QStringLiteral("zap_st")).rescaled(0).units(),
                            obrevnos.text(QStringLiteral("sif_pp")).trimmed(), obrevnos.date(QStringLiteral("datum_nal")),
                            obrevnos.date(QStringLiteral("datum_val")), obrevnos.number(QStringLiteral("debet"))};
        if (l.datumVal.isValid() && l.datumVal < from)
            from = l.datumVal;
        lines.append(l);
    }
    if (kept > 0)
        obrevnos.gotoRecord(kept);
    // An empty OBRE is not tested for here as in runInvoiceInterest(); it reaches
    // generalInterest() as an empty table.
    InterestResult result = generalInterest(lines, ratesBetween(obre, from, calculationDate), calculationDate, method);
    if (!result.refusal)
        replaceObresti(ws, result.rows);
    return result;
}

std::int64_t nextGeneralLineNumber(engine::Cursor& obrevnos)
{
    return obrevnos.recordCount() + 1;
}

} // namespace gk::domain
