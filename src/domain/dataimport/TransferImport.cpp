#include "domain/dataimport/TransferImport.h"

#include "domain/dataimport/TransferReading.h"
#include "domain/posting/AccountTurnover.h"
#include "domain/posting/LedgerTools.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/PageCache.h"
#include "engine/TablesInUse.h"
#include "engine/Workspace.h"
#include "engine/WriteBehind.h"

#include <QStringList>

namespace gk::domain {

using engine::Connection;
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

// Appends the unimported rows of one file to its ledger table, unchecked: the caller has the
// reading's verdict before it commits. When the file is attached to the ledger's own
// connection this is all SQL, so that a million rows pass without a value object each;
// otherwise the rows are copied across.
std::int64_t appendLines(engine::Workspace& ws, Connection& files, const QString& alias, const QString& target,
                         ImportSteps& steps)
{
    Connection& c = ws.connection();
    const engine::TableDef source = files.tableDef(alias, alias);
    const engine::TableDef ledger = c.tableDef(Gk, target);
    const QString file = files.qualified(alias, alias);
    const QStringList names = wantedNames(isOpenItemFile(alias));
    const QString table = c.qualified(Gk, target);
    Statement count = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    count.step();
    const std::int64_t held = count.columnInt(0);
    count.reset();

    if (&files != &c) {
        const StepClock inserting(steps.insert);
        return copyRows(files, file, source, c, table, ledger, names, pendingTransferRows(), held);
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
    std::int64_t appended = 0;
    double both = 0, inserting = 0;
    {
        const StepClock recording(both);
        engine::audit::appendRecorded(c, Gk, target, [&] {
            const StepClock lines(inserting);
            c.exec(QStringLiteral("INSERT INTO %1 (\"zap_st\", %2) SELECT gk_sequence(%3), %4 "
                                  "FROM %5 WHERE %6 ORDER BY \"_recno\"")
                       .arg(table, into.join(u", "))
                       .arg(held)
                       .arg(from.join(u", "), file, pendingTransferRows()));
            appended = c.changes();
        });
    }
    steps.insert += inserting;
    steps.trail += both - inserting;
    return appended;
}

// The ledger's fields the kept turnover is summed into; none when the ledger keeps none.
std::optional<TurnoverShape> turnoverShape(Connection& c, bool kept)
{
    if (!kept)
        return std::nullopt;
    const engine::TableDef ledger = c.tableDef(Gk, QStringLiteral("PROMGK"));
    return TurnoverShape{ledger.field(QStringLiteral("sif_kon")), ledger.field(QStringLiteral("debet")),
                         ledger.field(QStringLiteral("kredit")),
                         engine::fitText(QString(), ledger.field(QStringLiteral("sif_ob")).width),
                         engine::fitText(QString(), ledger.field(QStringLiteral("sif_sm")).width)};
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
    const auto appendBoth = [&] {
        out.postingLines = appendLines(ws, files.connection(), QLatin1String(PrenosgkAlias), QStringLiteral("PROMGK"),
                                       out.steps);
        out.openItems = appendLines(ws, files.connection(), QLatin1String(PrenossaAlias), QStringLiteral("PROMSA"),
                                    out.steps);
    };
    std::optional<StepClock> committing;
    const auto append = [&] {
        const bool done = ws.atomically([&] {
            ws.ensureWriting();
            const bool kept = ensureAccountTurnover(ws);
            TransferReading reading;
            // Hundreds of megabytes go to the files before the commit: the disk takes them
            // while the lines are written, rather than all at the commit's syncs.
            std::optional<engine::WriteBehind> behind;
            if (together) {
                behind.emplace(c);
                // The checks and the sums only read the files, and the write lock just taken
                // keeps them as they are until the commit: they run beside the insert, on a
                // connection of their own. A faulty row stops the insert; all is rolled back.
                ReadingAside aside(c.pathOf(QLatin1String(PrenosgkAlias)), c.pathOf(QLatin1String(PrenossaAlias)),
                                   turnoverShape(c, kept));
                try {
                    const ReadingAside::StopsWhenRefused stops(c, aside);
                    appendBoth();
                } catch (const engine::SqlError&) {
                    if (!aside.refused())
                        throw;
                }
                reading = aside.result(out.steps);
            } else {
                reading = readTransferFiles(files.connection(), turnoverShape(c, kept), out.steps);
                if (!reading.refusal)
                    appendBoth();
            }
            if ((out.refusal = reading.refusal))
                return false;
            if (together) {
                // In the same transaction as the lines.
                const StepClock marking(out.steps.marks);
                markImported(c, QLatin1String(PrenosgkAlias));
                markImported(c, QLatin1String(PrenossaAlias));
            }
            if (kept) {
                const StepClock summing(out.steps.totals);
                addToAccountTurnover(ws, reading.turnover);
            }
            committing.emplace(out.steps.commit);
            return true;
        });
        committing.reset();
        return done;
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
                const StepClock marking(out.steps.marks);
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
    const StepClock renumbering(out.steps.renumber);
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
