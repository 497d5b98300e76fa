#include "domain/dataimport/TransferImport.h"

#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/PageCache.h"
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

// The ledger's name for a transfer field.
QString ledgerFieldOf(const QString& transferField)
{
    return transferField == QLatin1String("sif_proti") ? QStringLiteral("sif_protikon") : transferField;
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

// Every row of the file counts as imported from now on.
void markImported(Connection& files, const QString& alias)
{
    files.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = 1 WHERE \"zap_st\" <> 1").arg(files.qualified(alias, alias)));
}

// The batch of rows one INSERT carries when the rows cross from the files to a server.
constexpr int CopyBatch = 200;

// Appends the pending rows of a transfer file on another connection to the ledger table, in
// stored order, each value brought to the ledger field's width and scale by the binding.
std::int64_t copyRows(Connection& files, const QString& file, const engine::TableDef& source, Connection& ledger,
                      const QString& table, const engine::TableDef& target, const QStringList& names,
                      const QString& pending, std::int64_t held)
{
    QStringList read, into;
    QList<const FieldDef*> from, to;
    for (const QString& n : names) {
        if (n == QLatin1String("zap_st"))
            continue;
        const QString ledgerName = ledgerFieldOf(n);
        read << engine::quoteIdent(n);
        into << engine::quoteIdent(ledgerName);
        from << &source.field(n);
        to << &target.field(ledgerName);
    }
    const QString one = QStringLiteral("(?, ") + QStringList(into.size(), QStringLiteral("?")).join(u", ") + u')';
    const auto insertOf = [&](int rows) {
        return QStringLiteral("INSERT INTO %1 (\"zap_st\", %2) VALUES %3")
            .arg(table, into.join(u", "), QStringList(rows, one).join(u", "));
    };
    Statement rows = files.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY \"_recno\"")
                                       .arg(read.join(u", "), file, pending));
    std::vector<std::vector<engine::Value>> batch;
    std::int64_t appended = 0;
    const auto flush = [&] {
        if (batch.empty())
            return;
        engine::Statement& st = ledger.cached(insertOf(int(batch.size())));
        int index = 1;
        for (const auto& row : batch) {
            st.bindInt(index++, held + ++appended);
            for (int j = 0; j < to.size(); ++j)
                st.bind(index++, *to[j], row[std::size_t(j)]);
        }
        st.run();
        batch.clear();
    };
    while (rows.step()) {
        std::vector<engine::Value> row;
        row.reserve(std::size_t(from.size()));
        for (int j = 0; j < from.size(); ++j)
            row.push_back(rows.column(j, *from[j]));
        batch.push_back(std::move(row));
        if (batch.size() == std::size_t(CopyBatch))
            flush();
    }
    flush();
    return appended;
}

// Appends the unimported rows of one file to its ledger table. When the file is attached to
// the ledger's own connection, this is all SQL, so that a million rows pass without a value
// object each, and the marks are set in the same transaction; otherwise the rows are copied
// across and the caller marks the file once the ledger is committed. Returns the refusal of
// the first faulty row; the caller's transaction then rolls back.
std::optional<Refusal> importFile(engine::Workspace& ws, Connection& files, const QString& alias, const QString& target,
                                  TurnoverChanges* turnover, std::int64_t* appended)
{
    Connection& c = ws.connection();
    const bool together = &files == &c;
    const bool openItems = isOpenItemFile(alias);
    const engine::TableDef source = files.tableDef(alias, alias);
    const engine::TableDef ledger = c.tableDef(Gk, target);
    const QString file = files.qualified(alias, alias);
    const QString pending = QStringLiteral("\"_del\" = 0 AND \"zap_st\" = 0");

    // The first row that fails any check, in stored order; the checks then name the first
    // of its faults.
    QString faulty = QStringLiteral("trim(\"sif_kon\") = '' OR trim(\"sif_proti\") = '' OR trim(\"tekst\") = '' OR "
                                    "(\"debet\" = 0) = (\"kredit\" = 0)");
    if (openItems)
        faulty += QStringLiteral(" OR trim(\"sif_pp\") = '' OR \"veznidok\" = 0");
    Statement first = files.prepare(QStringLiteral("SELECT \"_recno\", \"sif_kon\", \"sif_proti\", \"tekst\", %1, \"debet\", "
                                                   "\"kredit\", %2 FROM %3 WHERE %4 AND (%5) ORDER BY \"_recno\" LIMIT 1")
                                        .arg(openItems ? QStringLiteral("\"sif_pp\"") : QStringLiteral("''"),
                                             openItems ? QStringLiteral("\"veznidok\"") : QStringLiteral("1"), file,
                                             pending, faulty));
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
    const QString table = c.qualified(Gk, target);
    Statement count = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    count.step();
    const std::int64_t held = count.columnInt(0);
    count.reset();

    if (turnover) {
        const FieldDef& account = ledger.field(QStringLiteral("sif_kon"));
        const QString noPeriod = engine::fitText(QString(), ledger.field(QStringLiteral("sif_ob")).width);
        const QString noCentre = engine::fitText(QString(), ledger.field(QStringLiteral("sif_sm")).width);
        Statement sums = files.prepare(QStringLiteral("SELECT %1, sum(%2), sum(%3), count(*) FROM %4 WHERE %5 GROUP BY 1")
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

    if (!together) {
        *appended += copyRows(files, file, source, c, table, ledger, names, pending, held);
        return std::nullopt;
    }
    QStringList into, from;
    for (const QString& n : names) {
        if (n == QLatin1String("zap_st"))
            continue;
        const QString ledgerName = ledgerFieldOf(n);
        into << engine::quoteIdent(ledgerName);
        from << intoLedger(source.field(n), ledger.field(ledgerName));
    }
    // zap_st is the number of rows the table holds once the row is in (the renumbering after
    // puts right any the sequence would miss).
    engine::audit::appendRecorded(c, Gk, target, [&] {
        c.exec(QStringLiteral("INSERT INTO %1 (\"zap_st\", %2) SELECT gk_sequence(%3), %4 "
                              "FROM %5 WHERE %6 ORDER BY \"_recno\"")
                   .arg(table, into.join(u", "))
                   .arg(held)
                   .arg(from.join(u", "), file, pending));
        *appended += c.changes();
    });
    markImported(files, alias);
    return std::nullopt;
}

// zap_st of every row not marked deleted becomes its storage position, gaps and all.
void renumber(Connection& c, const QString& table)
{
    c.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = \"_recno\" WHERE \"_del\" = 0 AND \"zap_st\" <> \"_recno\"")
               .arg(c.qualified(Gk, table)));
}

} // namespace

std::optional<Refusal> checkTransferFile(engine::Workspace& files, const QString& alias)
{
    Connection& c = files.connection();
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
    return importTransferFiles(ws, ws);
}

ImportOutcome importTransferFiles(engine::Workspace& ws, engine::Workspace& files)
{
    ImportOutcome out;
    for (const char* alias : {PrenosgkAlias, PrenossaAlias})
        if ((out.refusal = checkTransferFile(files, QLatin1String(alias))))
            return out;

    Connection& c = ws.connection();
    const bool together = &files == &ws;
    // Shared use like a form's: a workstation packing the ledger shuts the import out.
    const engine::TablesInUse tables(
        c, {{Gk, QStringLiteral("PROMGK")}, {Gk, QStringLiteral("PROMSA")}, {Gk, QStringLiteral("PROMKON")}},
        engine::Use::Shared, ws.name());
    const auto append = [&] {
        return ws.atomically([&] {
            ws.ensureWriting();
            const bool kept = ensureAccountTurnover(ws);
            TurnoverChanges turnover;
            out.refusal = importFile(ws, files.connection(), QLatin1String(PrenosgkAlias), QStringLiteral("PROMGK"),
                                     &turnover, &out.postingLines);
            if (!out.refusal)
                out.refusal = importFile(ws, files.connection(), QLatin1String(PrenossaAlias), QStringLiteral("PROMSA"),
                                         nullptr, &out.openItems);
            if (out.refusal)
                return false;
            if (kept)
                addToAccountTurnover(ws, turnover);
            return true;
        });
    };
    // Marking every row dirties the whole of each transfer file.
    const engine::LargerPageCache cache(files.connection(),
                                        {QLatin1String(PrenosgkAlias), QLatin1String(PrenossaAlias)});
    bool imported = false;
    if (together) {
        imported = append();
    } else {
        // Files on a connection of their own are held for writing from the first read to the
        // marks, so a row the other module adds meanwhile is neither lost nor marked unread.
        // The ledger is committed before the marks: should marking fail, the lines stay in
        // the ledger with their rows unmarked (a second import would bring them again); the
        // other order would lose them.
        files.atomically([&] {
            files.ensureWriting();
            imported = append();
            if (imported) {
                markImported(files.connection(), QLatin1String(PrenosgkAlias));
                markImported(files.connection(), QLatin1String(PrenossaAlias));
            }
            return imported;
        });
    }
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

TransferFiles::TransferFiles(engine::Workspace& ledger, const QString& prenosgk, const QString& prenossa)
    : m_ledger(ledger), m_files(ledger)
{
    if (ledger.connection().onServer()) {
        m_own = std::make_unique<engine::Workspace>(ledger.name(), engine::Storage::folders());
        m_files = std::ref(*m_own);
    }
    m_files.get().attach(prenosgk, QLatin1String(PrenosgkAlias));
    m_files.get().attach(prenossa, QLatin1String(PrenossaAlias));
}

TransferFiles::~TransferFiles() = default;

ImportOutcome TransferFiles::import()
{
    return importTransferFiles(m_ledger, m_files.get());
}

} // namespace gk::domain
