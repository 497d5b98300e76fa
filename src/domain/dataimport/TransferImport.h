#pragma once

#include "domain/common/Refusal.h"

#include <QString>
#include <cstdint>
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

struct ImportOutcome {
    std::optional<Refusal> refusal; // the first faulty row or file; nothing was imported
    std::int64_t postingLines = 0;  // appended to PROMGK
    std::int64_t openItems = 0;     // appended to PROMSA
};

// Checks that an attached transfer file holds its table with every field the import reads,
// each of a type it can take; the message names the file and the field.
std::optional<Refusal> checkTransferFile(engine::Workspace& ws, const QString& alias);

// Appends the rows not yet imported (zap_st 0) of both files to PROMGK and PROMSA and marks
// every row of both files imported, in one transaction with the kept turnover: the first
// faulty row refuses the whole import and leaves ledger and files as they were. Then, in a
// second transaction, numbers the lines by their storage position and rewrites the overall
// turnover of PROM.
ImportOutcome importTransferFiles(engine::Workspace& ws);

} // namespace gk::domain
