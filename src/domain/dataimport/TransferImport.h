#pragma once

#include "domain/common/Refusal.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// ORUVOZ: the postings other modules of the suite hand over in the transfer files PRENOSGK
// (posting lines) and PRENOSSA (open-item lines), each a free table of its own.

// The aliases under which the import expects the two files attached to its workspace, beside
// GK and SIFRANTI.
inline constexpr const char* PrenosgkAlias = "PRENOSGK";
inline constexpr const char* PrenossaAlias = "PRENOSSA";

// How long each step of an import took, in seconds: the bench prints them, so that a slow
// step shows without a profiler.
struct ImportSteps {
    double check = 0;    // the row checks of both files
    double totals = 0;   // the per-account sums for the kept turnover
    double insert = 0;   // the lines into PROMGK and PROMSA
    double trail = 0;    // their entries in the audit trail
    double marks = 0;    // every row of both files marked imported
    double commit = 0;   // the first transaction's commit
    double renumber = 0; // the second transaction: numbering and PROM's totals
};

struct ImportOutcome {
    std::optional<Refusal> refusal; // the first faulty row or file; nothing was imported
    std::int64_t postingLines = 0;  // appended to PROMGK
    std::int64_t openItems = 0;     // appended to PROMSA
    ImportSteps steps;
};

// The transfer files are SQLite files the other modules write, whatever storage the ledger is
// on. With the ledger in folders they are attached to the ledger's own workspace, so one
// transaction covers the lines and the marks; with the ledger on a server they are opened on
// a folders workspace of their own.
class TransferFiles {
public:
    TransferFiles(engine::Workspace& ledger, const QString& prenosgk, const QString& prenossa);
    ~TransferFiles();
    TransferFiles(const TransferFiles&) = delete;
    TransferFiles& operator=(const TransferFiles&) = delete;
    engine::Workspace& workspace() { return m_files.get(); }
    // importTransferFiles into the ledger the files were opened for.
    ImportOutcome import();

private:
    engine::Workspace& m_ledger;
    std::unique_ptr<engine::Workspace> m_own;
    std::reference_wrapper<engine::Workspace> m_files;
};

// Checks that an attached transfer file holds its table with every field the import reads,
// each of a type it can take; the message names the file and the field.
std::optional<Refusal> checkTransferFile(engine::Workspace& files, const QString& alias);

// Appends the rows not yet imported (zap_st 0) of both files to PROMGK and PROMSA and marks
// every row of both files imported, in one transaction with the kept turnover: the first
// faulty row refuses the whole import and leaves ledger and files as they were. Then, in a
// second transaction, numbers the lines by their storage position and rewrites the overall
// turnover of PROM. The files are attached to `ws`.
ImportOutcome importTransferFiles(engine::Workspace& ws);
// The same with the files attached to `files`. When that is another workspace, the lines go
// in one transaction of the ledger and the marks follow in the files' own, once the ledger is
// committed; the files are held for writing throughout.
ImportOutcome importTransferFiles(engine::Workspace& ws, engine::Workspace& files);

} // namespace gk::domain
