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

// Appends the unimported rows of one file to its ledger table and marks the whole file.
// Returns the refusal of the first faulty row; the caller's transaction then rolls back.
std::optional<Refusal> importFile(engine::Workspace& ws, const QString& alias, const QString& target,
                                  TurnoverChanges* turnover, std::int64_t* appended)
{
    Connection& c = ws.connection();
    const bool openItems = isOpenItemFile(alias);
    const engine::TableDef source = c.tableDef(alias, alias);
    const engine::TableDef ledger = c.tableDef(Gk, target);
    const QStringList names = wantedNames(openItems);

    QList<FieldDef> from;
    QStringList columns;
    for (const QString& n : names) {
        from << source.field(n);
        columns << engine::quoteIdent(n);
    }
    Statement read = c.prepare(QStringLiteral("SELECT \"_recno\", %1 FROM %2 WHERE \"_del\" = 0 AND \"zap_st\" = 0 "
                                              "ORDER BY \"_recno\"")
                                   .arg(columns.join(u", "), c.qualified(alias, alias)));

    // The same fields go into the ledger, zap_st first, sif_proti under its ledger name.
    QStringList into = names;
    into[names.indexOf(QStringLiteral("sif_proti"))] = QStringLiteral("sif_protikon");
    QList<FieldDef> to;
    QStringList marks;
    for (QString& n : into) {
        to << ledger.field(n);
        n = engine::quoteIdent(n);
        marks << QStringLiteral("?");
    }
    Statement insert = c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(c.qualified(Gk, target), into.join(u", "), marks.join(u", ")));

    Statement count = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified(Gk, target)));
    count.step();
    std::int64_t held = count.columnInt(0);

    const int kon = names.indexOf(QStringLiteral("sif_kon"));
    const int proti = names.indexOf(QStringLiteral("sif_proti"));
    const int tekst = names.indexOf(QStringLiteral("tekst"));
    const int debet = names.indexOf(QStringLiteral("debet"));
    const int kredit = names.indexOf(QStringLiteral("kredit"));
    const int pp = names.indexOf(QStringLiteral("sif_pp"));
    const int vezni = names.indexOf(QStringLiteral("veznidok"));
    const FieldDef& account = ledger.field(QStringLiteral("sif_kon"));
    const QString noPeriod = engine::fitText(QString(), ledger.field(QStringLiteral("sif_ob")).width);
    const QString noCentre = engine::fitText(QString(), ledger.field(QStringLiteral("sif_sm")).width);

    QList<Value> values(names.size());
    while (read.step()) {
        for (int i = 0; i < names.size(); ++i)
            values[i] = read.column(i + 1, from[i]);
        TransferRow row{values[kon].toText(), values[proti].toText(), values[tekst].toText(),
                        pp < 0 ? QString() : values[pp].toText(), values[debet].toDecimal(),
                        values[kredit].toDecimal(), vezni < 0 ? Decimal(0, 0) : values[vezni].toDecimal()};
        if (const auto refusal = checkRow(row, openItems))
            return atRow(*refusal, alias, read.columnInt(0));
        values[0] = Value::integer(++held);
        insert.reset();
        for (int i = 0; i < names.size(); ++i)
            insert.bind(i + 1, to[i], values[i]);
        insert.run();
        ++*appended;
        if (turnover) {
            KeptTurnover& kept = (*turnover)[{engine::fitText(row.sifKon, account.width), noPeriod, noCentre}];
            kept.debit = kept.debit + row.debet.rescaled(2);
            kept.credit = kept.credit + row.kredit.rescaled(2);
            ++kept.lines;
        }
    }
    c.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = 1 WHERE \"zap_st\" <> 1").arg(c.qualified(alias, alias)));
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
