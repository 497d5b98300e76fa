#include "domain/dataimport/TransferImport.h"

#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/TablesInUse.h"
#include "engine/Workspace.h"

#include <QStringList>

namespace gk::domain {

using engine::Connection;
using engine::Decimal;
using engine::FieldDef;
using engine::FieldType;
using engine::Statement;
using engine::Value;

namespace {

const QString Gk = QStringLiteral("GK");

// The fields the import reads, with the kind of value each must hold; the open-item file has
// the last four besides.
struct Wanted {
    const char* name;
    FieldType type;
};
constexpr Wanted LineFields[] = {{"zap_st", FieldType::Numeric}, {"sif_nal", FieldType::Char},
                                 {"datum_nal", FieldType::Date},  {"sif_kon", FieldType::Char},
                                 {"sif_proti", FieldType::Char},  {"tekst", FieldType::Char},
                                 {"debet", FieldType::Numeric},   {"kredit", FieldType::Numeric}};
constexpr Wanted OpenItemFields[] = {{"datum_dur", FieldType::Date},
                                     {"datum_val", FieldType::Date},
                                     {"sif_pp", FieldType::Char},
                                     {"veznidok", FieldType::Numeric}};

bool isOpenItemFile(const QString& alias)
{
    return alias == QLatin1String(PrenossaAlias);
}

QStringList wantedNames(bool openItems)
{
    QStringList names;
    for (const Wanted& w : LineFields)
        names << QLatin1String(w.name);
    if (openItems)
        for (const Wanted& w : OpenItemFields)
            names << QLatin1String(w.name);
    return names;
}

// One transfer row as the checks see it, the fields named as in the file.
struct TransferRow {
    QString sifKon, sifProti, tekst, sifPp;
    Decimal debet, kredit, veznidok;
};

std::optional<Refusal> checkRow(const TransferRow& r, bool openItem)
{
    if (r.sifKon.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra Konta je obvezen podatek"), QStringLiteral("sif_kon")};
    if (r.sifProti.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra Protikonta je obvezen podatek"), QStringLiteral("sif_proti")};
    if (r.tekst.trimmed().isEmpty())
        return Refusal{QStringLiteral("Opis knjižbe je obvezen podatek"), QStringLiteral("tekst")};
    if (r.debet.isZero() && r.kredit.isZero())
        return Refusal{QStringLiteral("Znesek je obvezen podatek"), QStringLiteral("debet")};
    if (!r.debet.isZero() && !r.kredit.isZero())
        return Refusal{QStringLiteral("Vnesi ali kredit ali debet"), QStringLiteral("debet")};
    if (!openItem)
        return std::nullopt;
    if (r.sifPp.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra partnerja je obvezen podatek"), QStringLiteral("sif_pp")};
    if (r.veznidok.isZero())
        return Refusal{QStringLiteral("Številka veznega dokumenta je obvezen podatek"), QStringLiteral("veznidok")};
    return std::nullopt;
}

// Why a row stops the import, with where it stands: the bookkeeper must find it in the
// other module to put it right.
Refusal atRow(const Refusal& r, const QString& file, std::int64_t recno)
{
    return {QStringLiteral("%1 (%2, zapis %3)").arg(r.text, file).arg(recno), r.field};
}

// The value of a transfer field as the ledger field stores it: text padded or cut to the
// ledger's width, amounts brought to its scale; dates are stored alike.
QString intoLedger(const FieldDef& from, const FieldDef& to)
{
    const QString column = engine::quoteIdent(from.name);
    if (to.type == FieldType::Char && from.width != to.width)
        return QStringLiteral("substr(%1 || '%2', 1, %3)").arg(column, QString(to.width, u' ')).arg(to.width);
    if (to.type == FieldType::Numeric && from.scale != to.scale) {
        std::int64_t factor = 1;
        for (int i = from.scale; i < to.scale; ++i)
            factor *= 10;
        return QStringLiteral("%1 * %2").arg(column).arg(factor);
    }
    return column;
}

// Appends the unimported rows of one file to its ledger table and marks the whole file, all
// in SQL so that a million rows pass without a value object each. Returns the refusal of the
// first faulty row; the caller's transaction then rolls back.
std::optional<Refusal> importFile(engine::Workspace& ws, const QString& alias, const QString& target,
                                  TurnoverChanges* turnover, std::int64_t* appended)
{
    Connection& c = ws.connection();
    const bool openItems = isOpenItemFile(alias);
    const engine::TableDef source = c.tableDef(alias, alias);
    const engine::TableDef ledger = c.tableDef(Gk, target);
    const QString file = c.qualified(alias, alias);
    const QString pending = QStringLiteral("\"_del\" = 0 AND \"zap_st\" = 0");

    // The first row that fails any check, in stored order; the checks then name the first
    // of its faults.
    QString faulty = QStringLiteral("trim(\"sif_kon\") = '' OR trim(\"sif_proti\") = '' OR trim(\"tekst\") = '' OR "
                                    "(\"debet\" = 0) = (\"kredit\" = 0)");
    if (openItems)
        faulty += QStringLiteral(" OR trim(\"sif_pp\") = '' OR \"veznidok\" = 0");
    Statement first = c.prepare(QStringLiteral("SELECT \"_recno\", \"sif_kon\", \"sif_proti\", \"tekst\", %1, \"debet\", "
                                               "\"kredit\", %2 FROM %3 WHERE %4 AND (%5) ORDER BY \"_recno\" LIMIT 1")
                                    .arg(openItems ? QStringLiteral("\"sif_pp\"") : QStringLiteral("''"),
                                         openItems ? QStringLiteral("\"veznidok\"") : QStringLiteral("1"), file, pending,
                                         faulty));
    if (first.step()) {
        const TransferRow row{first.columnText(1), first.columnText(2), first.columnText(3), first.columnText(4),
                              Decimal(first.columnInt(5), 0), Decimal(first.columnInt(6), 0),
                              Decimal(first.columnInt(7), 0)};
        const std::int64_t recno = first.columnInt(0);
        first.reset();
        if (const auto refusal = checkRow(row, openItems))
            return atRow(*refusal, alias, recno);
    }

    const QStringList names = wantedNames(openItems);
    QStringList into, from;
    for (const QString& n : names) {
        if (n == QLatin1String("zap_st"))
            continue;
        const QString ledgerName = n == QLatin1String("sif_proti") ? QStringLiteral("sif_protikon") : n;
        into << engine::quoteIdent(ledgerName);
        from << intoLedger(source.field(n), ledger.field(ledgerName));
    }
    const QString table = c.qualified(Gk, target);
    Statement count = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    count.step();
    const std::int64_t held = count.columnInt(0);
    count.reset();

    if (turnover) {
        const FieldDef& account = ledger.field(QStringLiteral("sif_kon"));
        const QString noPeriod = engine::fitText(QString(), ledger.field(QStringLiteral("sif_ob")).width);
        const QString noCentre = engine::fitText(QString(), ledger.field(QStringLiteral("sif_sm")).width);
        Statement sums = c.prepare(QStringLiteral("SELECT %1, sum(%2), sum(%3), count(*) FROM %4 WHERE %5 GROUP BY 1")
                                       .arg(intoLedger(source.field(QStringLiteral("sif_kon")), account),
                                            intoLedger(source.field(QStringLiteral("debet")), ledger.field(QStringLiteral("debet"))),
                                            intoLedger(source.field(QStringLiteral("kredit")), ledger.field(QStringLiteral("kredit"))),
                                            file, pending));
        while (sums.step()) {
            KeptTurnover& kept = (*turnover)[{engine::fitText(sums.columnText(0), account.width), noPeriod, noCentre}];
            kept.debit = kept.debit + Decimal(sums.columnInt(1), 2);
            kept.credit = kept.credit + Decimal(sums.columnInt(2), 2);
            kept.lines += sums.columnInt(3);
        }
    }

    // zap_st is the number of rows the table holds once the row is in.
    c.exec(QStringLiteral("INSERT INTO %1 (\"zap_st\", %2) SELECT %3 + row_number() OVER (ORDER BY \"_recno\"), %4 "
                          "FROM %5 WHERE %6 ORDER BY \"_recno\"")
               .arg(table, into.join(u", "))
               .arg(held)
               .arg(from.join(u", "), file, pending));
    *appended += c.changes();
    c.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = 1 WHERE \"zap_st\" <> 1").arg(file));
    return std::nullopt;
}

// zap_st of every row not marked deleted becomes its storage position, gaps and all.
void renumber(Connection& c, const QString& table)
{
    c.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = \"_recno\" WHERE \"_del\" = 0 AND \"zap_st\" <> \"_recno\"")
               .arg(c.qualified(Gk, table)));
}

} // namespace

std::optional<Refusal> checkTransferFile(engine::Workspace& ws, const QString& alias)
{
    Connection& c = ws.connection();
    engine::TableDef def;
    try {
        def = c.tableDef(alias, alias);
    } catch (const engine::EngineError&) {
        return Refusal{QStringLiteral("Datoteka %1 ne vsebuje tabele %1; uvoz ni mogoč.").arg(alias), QString()};
    }
    const auto check = [&](const Wanted& w) -> std::optional<Refusal> {
        const QString name = QLatin1String(w.name);
        const int i = def.fieldIndex(name);
        if (i < 0)
            return Refusal{QStringLiteral("Datoteka %1 nima polja %2; uvoz ni mogoč.").arg(alias, name), name};
        const FieldDef& f = def.fields[i];
        const bool amount = name == QLatin1String("debet") || name == QLatin1String("kredit");
        if (f.type != w.type || (amount && f.scale > 2) || (name == QLatin1String("veznidok") && f.scale != 0))
            return Refusal{QStringLiteral("Polje %2 v datoteki %1 je tipa %3, ki ga uvoz ne sprejme; uvoz ni mogoč.")
                               .arg(alias, name, f.notation()),
                           name};
        return std::nullopt;
    };
    for (const Wanted& w : LineFields)
        if (auto r = check(w))
            return r;
    if (isOpenItemFile(alias))
        for (const Wanted& w : OpenItemFields)
            if (auto r = check(w))
                return r;
    return std::nullopt;
}

ImportOutcome importTransferFiles(engine::Workspace& ws)
{
    ImportOutcome out;
    for (const char* alias : {PrenosgkAlias, PrenossaAlias})
        if ((out.refusal = checkTransferFile(ws, QLatin1String(alias))))
            return out;

    Connection& c = ws.connection();
    // Shared use like a form's: a workstation packing the ledger shuts the import out.
    const engine::TablesInUse tables(
        c, {{Gk, QStringLiteral("PROMGK")}, {Gk, QStringLiteral("PROMSA")}, {Gk, QStringLiteral("PROMKON")}},
        engine::Use::Shared, ws.name());
    const bool imported = ws.atomically([&] {
        ws.ensureWriting();
        const bool kept = ensureAccountTurnover(ws);
        TurnoverChanges turnover;
        out.refusal = importFile(ws, QLatin1String(PrenosgkAlias), QStringLiteral("PROMGK"), &turnover,
                                 &out.postingLines);
        if (!out.refusal)
            out.refusal = importFile(ws, QLatin1String(PrenossaAlias), QStringLiteral("PROMSA"), nullptr, &out.openItems);
        if (out.refusal)
            return false;
        if (kept)
            addToAccountTurnover(ws, turnover);
        return true;
    });
    if (!imported) {
        out.postingLines = out.openItems = 0;
        return out;
    }
    ws.atomically([&] {
        ws.ensureWriting();
        renumber(c, QStringLiteral("PROMGK"));
        renumber(c, QStringLiteral("PROMSA"));
        // The kept turnover moved with the lines, so its sums are the lines' sums.
        recomputeTurnover(ws, Recompute::FromKeptTurnover);
        return true;
    });
    return out;
}

} // namespace gk::domain
