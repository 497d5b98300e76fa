#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// Closing of open items (ZAPIRANJE, ZAPIRANJE_AVT) over a workspace with GK attached.
//
// Candidate lines: the open PROMSA lines of `account`, compared over its full ten characters,
// dated on or before `upTo`. No account or no date means no candidates.

struct ClosingRun {
    QString account; // as typed
    QDate upTo;
};

// Told how many candidate lines the run has visited so far, of `total`.
using ClosingProgress = std::function<void(std::int64_t visited, std::int64_t total)>;

// Where a run by linked document spent its time, in seconds: for a bench, cheap to keep.
struct ClosingSteps {
    double count = 0;  // counting the candidates
    double walk = 0;   // the walk in vezni order, finding the balanced groups
    double trail = 0;  // the closed lines' entries in the audit trail
    double close = 0;  // marking them closed
    double commit = 0; // the commit
};

struct ClosingResult {
    std::int64_t candidates = 0;
    std::int64_t linesClosed = 0;
    // Pairs another workstation changed between the question and the write: left open.
    std::int64_t pairsChangedElsewhere = 0;
    ClosingSteps steps; // by linked document only
};

std::int64_t countClosingCandidates(engine::Workspace& ws, const ClosingRun& run);

// Closes every group of candidate lines of one partner and one linked document whose
// debet - kredit sums to zero exactly; a group that does not balance stays open entirely.
// The whole run is one write under the write lock: every group is closed or left as a whole.
ClosingResult closeByLinkedDocument(engine::Workspace& ws, const ClosingRun& run, const ClosingProgress& progress = {});

// The question asked for a pair, both document codes at their full width.
QString pairQuestion(const QString& firstDocument, const QString& secondDocument);

// Asked for each offered pair with the two lines' sif_nal; true closes the pair.
using PairQuestion = std::function<bool(const QString& firstDocument, const QString& secondDocument)>;

// Takes the candidate lines in partner, then entry order as first lines; for each, offers the
// later open candidates of the same partner with the opposite amount, in turn, until one is
// accepted: both are then closed and the second takes the first's linked document. The
// answers are collected partner by partner (no lock is held while a question is open) and
// written at the end, each pair in its own transaction, only where both lines are still as
// they were read.
ClosingResult closeAutomatically(engine::Workspace& ws, const ClosingRun& run, const PairQuestion& ask,
                                 const ClosingProgress& progress = {});

} // namespace gk::domain
