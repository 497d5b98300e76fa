#pragma once

#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace gk::engine {
class Workspace;
}

namespace gk::bench {

// A new installation for a benchmark, in `dir` or a temporary folder removed afterwards unless
// `keep`: its folder and the paths of its ledger and code lists.
struct BenchInstallation {
    BenchInstallation(const QString& dir, bool keep, bool demoCompany);
    QTemporaryDir temp;
    QString folder;
    QString gk;
    QString sifranti;
};

// The generator's book written into a real installation, over the generator's own chart: its
// 3,000 accounts in KOPL, each under the synthetic account of its first three digits in
// SIKOPL (class 4, the costs, booked by cost centre), so that whatever grows with the number of accounts shows in the figures.

// Writes the chart into KOPL (SIFRANTI) and SIKOPL (GK) of `ws`, in one transaction.
void writeChart(engine::Workspace& ws);

// Appends `lines` generated posting lines to PROMGK of `ws` in one transaction: balanced
// documents, the period the month of the date, a cost centre on the lines of cost accounts. A bulk
// write like an import: the caller runs ORSUMI after it. Returns a document from the middle.
QString fillBook(engine::Workspace& ws, std::int64_t lines);

} // namespace gk::bench
