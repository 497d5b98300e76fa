#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// ORSALD: turns the ledger of the open business year into the opening state of a new one.
// Every posting line is replaced by one line per account with a non-zero balance (debet or
// kredit, "OTVORITEV", 1 January of `today`'s year, "OTVORITVENO STANJE "), the closed open
// items are removed and the rest renumbered, and the kept turnover is rebuilt from the new
// lines. The balances pass through the temporary free table tempsald in the ledger folder,
// which goes to the recycle bin afterwards.
//
// The whole transfer is one transaction: an interruption anywhere leaves the ledger as it was,
// never without its lines. The working record PROM and everything else stay as they are.
//
// PROMGK, PROMSA and PROMKON are held exclusively for the run (the caller may hold them so
// already); `afterStep` is told the number of each step done, 1 to 7, all of them inside the
// transaction. Returns the opening lines written.
int transferToNewPeriod(engine::Workspace& ws, const QDate& today,
                        const std::function<void(int step)>& afterStep = {});

// Where tempsald lives while the transfer runs.
QString tempsaldPath(const QString& ledgerFolder);

// The opening lines' document and text, as written.
inline constexpr const char* OpeningDocument = "OTVORITEV";
inline constexpr const char* OpeningText = "OTVORITVENO STANJE ";

} // namespace gk::domain
