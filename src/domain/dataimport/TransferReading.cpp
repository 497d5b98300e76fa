/*
 * Finds the first pending row that must stop an import and adds up the pending posting lines per
 * account, leaving the search and the sums to SQL. readTransferFiles sets the order of the
 * queries; it works on whatever connection it is given, and ReadingAside runs it in a thread on
 * one of its own. That thread and its owner share two atomic flags polled by progress handlers:
 * one ends the reading early, the other the writer's statement. The thread's remaining results may
 * be read only after the join in result().
 */
#include "domain/dataimport/TransferReading.h"

#include "engine/Connection.h"
#include "engine/Error.h"

#include <sqlite3.h>

namespace gk::domain {

using engine::Connection;
using engine::Decimal;
using engine::FieldDef;
using engine::FieldType;
using engine::Statement;

namespace {

// One transfer row as the checks see it, the fields named as in the file.
struct TransferRow {
    QString sifKon, sifProti, tekst, sifPp;
    Decimal debet, kredit, veznidok;
};

// The same conditions stand as SQL in firstFaultyRow, which picks the row; this function words its
// first fault. A rule changed in one place must be changed in the other.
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

// The first row of the file that fails any check, in stored order; the checks then name the
// first of its faults.
std::optional<Refusal> firstFaultyRow(Connection& files, const QString& alias)
{
    const bool openItems = alias == QLatin1String(PrenossaAlias);
    // Each comparison with 0 yields 0 or 1, so the two are equal when both amounts are zero or
    // both are not. Debet 0 with kredit 500 gives 1 = 0, which is false, and the row passes.
    QString faulty = QStringLiteral("trim(\"sif_kon\") = '' OR trim(\"sif_proti\") = '' OR trim(\"tekst\") = '' OR "
                                    "(\"debet\" = 0) = (\"kredit\" = 0)");
    if (openItems)
        faulty += QStringLiteral(" OR trim(\"sif_pp\") = '' OR \"veznidok\" = 0");
    // For PRENOSGK the constants '' and 1 take the places of sif_pp and veznidok, which keeps the
    // column numbers below the same for both files.
    Statement first = files.prepare(QStringLiteral("SELECT \"_recno\", \"sif_kon\", \"sif_proti\", \"tekst\", %1, \"debet\", "
                                                   "\"kredit\", %2 FROM %3 WHERE %4 AND (%5) ORDER BY \"_recno\" LIMIT 1")
                                        .arg(openItems ? QStringLiteral("\"sif_pp\"") : QStringLiteral("''"),
                                             openItems ? QStringLiteral("\"veznidok\"") : QStringLiteral("1"),
                                             files.qualified(alias, alias), pendingTransferRows(), faulty));
    if (!first.step())
        return std::nullopt;
    const TransferRow row{first.columnText(1), first.columnText(2), first.columnText(3), first.columnText(4),
                          Decimal(first.columnInt(5), 0), Decimal(first.columnInt(6), 0), Decimal(first.columnInt(7), 0)};
    const std::int64_t recno = first.columnInt(0);
    first.reset();
    if (const auto refusal = checkRow(row, openItems))
        return atRow(*refusal, alias, recno);
    return std::nullopt;
}

TurnoverChanges accountSums(Connection& files, const TurnoverShape& shape)
{
    const QString alias = QLatin1String(PrenosgkAlias);
    const engine::TableDef source = files.tableDef(alias, alias);
    // Grouping is by the account as the ledger stores it, not as the file does: at a ledger width
    // of 4, 1000 and 10005 form one group.
    Statement sums = files.prepare(QStringLiteral("SELECT %1, sum(%2), sum(%3), count(*) FROM %4 WHERE %5 GROUP BY 1")
                                       .arg(intoLedger(source.field(QStringLiteral("sif_kon")), shape.account),
                                            intoLedger(source.field(QStringLiteral("debet")), shape.debit),
                                            intoLedger(source.field(QStringLiteral("kredit")), shape.credit),
                                            files.qualified(alias, alias), pendingTransferRows()));
    TurnoverChanges turnover;
    while (sums.step()) {
        KeptTurnover& kept =
            turnover[{engine::fitText(sums.columnText(0), shape.account.width), shape.noPeriod, shape.noCentre}];
        // The sums arrive as whole numbers and are read with two decimals, 12345 as 123.45. Adding
        // rather than assigning keeps both amounts if two groups fit to the same key.
        kept.debit = kept.debit + Decimal(sums.columnInt(1), 2);
        kept.credit = kept.credit + Decimal(sums.columnInt(2), 2);
        kept.lines += sums.columnInt(3);
    }
    return turnover;
}

// A progress handler that stops the connection's statement once the flag is up.
int stopWhenRaised(void* flag)
{
    // A nonzero return makes SQLite break off the running statement with an error. The pointer
    // must lead to an atomic bool that outlives the handler.
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}
constexpr int ProgressSteps = 10000;

} // namespace

QString pendingTransferRows()
{
    return QStringLiteral("\"_del\" = 0 AND \"zap_st\" = 0");
}

QString intoLedger(const FieldDef& from, const FieldDef& to)
{
    const QString column = engine::quoteIdent(from.name);
    // Blanks for the full width are added before the cut, enough even for empty text: at width 4,
    // '110' becomes '110 ' and '110055' becomes '1100'.
    if (to.type == FieldType::Char && from.width != to.width)
        return QStringLiteral("substr(%1 || '%2', 1, %3)").arg(column, QString(to.width, u' ')).arg(to.width);
    if (to.type == FieldType::Numeric && from.scale != to.scale) {
        // One factor of ten for each decimal the ledger has more: from scale 0 to 2 the factor is
        // 100, and 12 becomes 1200.
        std::int64_t factor = 1;
        for (int i = from.scale; i < to.scale; ++i)
            factor *= 10;
        return QStringLiteral("%1 * %2").arg(column).arg(factor);
    }
    return column;
}

TransferReading readTransferFiles(Connection& files, const std::optional<TurnoverShape>& shape, ImportSteps& steps)
{
    TransferReading out;
    {
        const StepClock checking(steps.check);
        out.refusal = firstFaultyRow(files, QLatin1String(PrenosgkAlias));
    }
    if (!out.refusal && shape) {
        const StepClock summing(steps.totals);
        out.turnover = accountSums(files, *shape);
    }
    // A faulty PRENOSSA row turns up after the summing, so a reading can carry both sums and a
    // refusal; the refusal must be looked at first.
    if (!out.refusal) {
        const StepClock checking(steps.check);
        out.refusal = firstFaultyRow(files, QLatin1String(PrenossaAlias));
    }
    return out;
}

ReadingAside::ReadingAside(const QString& prenosgk, const QString& prenossa, std::optional<TurnoverShape> shape)
    : m_shape(std::move(shape))
{
    m_thread = std::thread([this, prenosgk, prenossa] { run(prenosgk, prenossa); });
}

ReadingAside::~ReadingAside()
{
    // Raised before the join, so that a long query stops at its next poll instead of running to
    // its end.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ReadingAside::run(const QString& prenosgk, const QString& prenossa)
{
    try {
        // The transfer files are SQLite files whatever the ledger is kept on.
        Connection files(engine::Storage::folders());
        files.attach(prenosgk, QLatin1String(PrenosgkAlias), engine::OpenMode::ReadOnly);
        files.attach(prenossa, QLatin1String(PrenossaAlias), engine::OpenMode::ReadOnly);
        sqlite3_progress_handler(files.handle(), ProgressSteps, &stopWhenRaised, &m_stopping);
        // One snapshot for all the reads; the writer's lock keeps it the writer's too.
        files.exec(QStringLiteral("BEGIN"));
        m_reading = readTransferFiles(files, m_shape, m_steps);
        files.exec(QStringLiteral("COMMIT"));
        if (m_reading.refusal)
            m_refused = true;
    } catch (...) {
        // An exception leaving the thread's function would end the program, so it is kept for
        // result() to rethrow. A query stopped by the destructor ends here too.
        m_failure = std::current_exception();
    }
}

TransferReading ReadingAside::result(ImportSteps& steps)
{
    // After the join the thread no longer touches the members read below. The reading is moved out
    // at the end, so result() is good for one call.
    if (m_thread.joinable())
        m_thread.join();
    if (m_failure)
        std::rethrow_exception(m_failure);
    steps.check += m_steps.check;
    steps.totals += m_steps.totals;
    return std::move(m_reading);
}

// SQLite keeps one progress handler per connection, so this replaces one the writer already had.
// It points into `reading`, which must outlive this object.
ReadingAside::StopsWhenRefused::StopsWhenRefused(Connection& writer, ReadingAside& reading) : m_writer(writer)
{
    sqlite3_progress_handler(writer.handle(), ProgressSteps, &stopWhenRaised, &reading.m_refused);
}

ReadingAside::StopsWhenRefused::~StopsWhenRefused()
{
    // m_refused stays up once raised, so a handler left in place would go on stopping the writer's
    // later statements.
    sqlite3_progress_handler(m_writer.handle(), 0, nullptr, nullptr);
}

} // namespace gk::domain
