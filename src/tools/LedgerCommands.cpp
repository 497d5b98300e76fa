/*
 * Ledger upkeep commands: totals, checking, the year-end transfer and reindexing, along with the
 * shared date reader. Each command first has the session check the form's permission, then opens a
 * workspace and leaves the work to a domain function. The two that rewrite tables make a safety
 * copy first, and the order of copying and opening differs between them.
 */
#include "domain/common/DisplayFormat.h"
#include "domain/common/EntryParse.h"
#include "domain/maintenance/Reindex.h"
#include "domain/maintenance/SafetyCopy.h"
#include "domain/posting/LedgerTools.h"
#include "domain/yearend/YearEnd.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"


namespace gk::tools {

QDate parseDate(const QString& text)
{
    // The reason for a refusal is dropped, so the caller must test isValid() and word its own
    // message.
    return domain::readDate(text).date;
}

int recompute(ToolSession& s, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("ORSUMI")), QStringLiteral("Sumiranje"));
    auto ws = s.workspace(QStringLiteral("Sumiranje"));
    const domain::Turnover t = domain::recomputeTurnover(*ws);
    out << "Debet: " << domain::formatAmount(t.debit) << "\nKredit: " << domain::formatAmount(t.credit) << '\n';
    return 0;
}

int checkPostingsCommand(ToolSession& s, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("ORPREVERI")), QStringLiteral("Preveri knjižbe"));
    auto ws = s.workspace(QStringLiteral("Preveri"));
    const int found = domain::checkPostings(*ws, [&](const QString& message) {
        out << message << '\n';
        return true;
    });
    // A ledger with errors is reported to whoever watches the run.
    return found == 0 ? 0 : 1;
}

int yearEnd(ToolSession& s, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("ORSALD")), QStringLiteral("Prenos v novo obdobje"));
    const QString title = QStringLiteral("Saldiranje");
    auto ws = s.workspace(title);
    // Held from before the copy to the end, as the form holds them while it is open.
    engine::Cursor promgk(*ws, QStringLiteral("GK"), QStringLiteral("PROMGK"), engine::Use::Exclusive);
    // Both tables are locked before the copy, so no posting by another user can fall between the
    // copy and the transfer. The cursors must stay in scope until the function ends.
    engine::Cursor promsa(*ws, QStringLiteral("GK"), QStringLiteral("PROMSA"), engine::Use::Exclusive);
    // The pairs name the two tables that this command itself holds open while the databases are
    // copied.
    const QString where = s.safetyCopy(domain::businessYearDatabases(s.ledgerFolder),
                                     {{s.gkPath, QStringLiteral("PROMGK")}, {s.gkPath, QStringLiteral("PROMSA")}},
                                     title);
    const int lines = domain::transferToNewPeriod(*ws, QDate::currentDate());
    out << where << '\n' << "Otvoritvenih knjižb: " << lines << '\n';
    return 0;
}

int reindex(ToolSession& s, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("ORINDE")), QStringLiteral("Reindeksiranje"));
    // Packing removes rows of the code lists for good too, so they are copied with the year.
    const QString where = s.safetyCopy(domain::businessYearDatabases(s.ledgerFolder) << s.sifrantiPath, {},
                                     QStringLiteral("Indeksiranje"));
    // Printed before packing begins, so the place of the copy is known even if a table is refused
    // later.
    out << where << '\n';
    auto ws = s.workspace(QStringLiteral("Indeksiranje"));
    for (const domain::ReindexedTable& table : domain::reindexedTables()) {
        // The first table that cannot be opened ends the run. Those named in the output before it
        // are already packed and stay so.
        if (!domain::packAndReindex(*ws, table))
            throw Refused{QStringLiteral("Napaka pri odpiranju ") + table.table.toUpper()
                          + QStringLiteral("\nZapri vsa okna in poskusi znova.")};
        out << table.table.toUpper() << '\n';
    }
    return 0;
}

} // namespace gk::tools
