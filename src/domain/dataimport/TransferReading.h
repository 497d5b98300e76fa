#pragma once

#include "domain/common/Refusal.h"
#include "domain/dataimport/TransferImport.h"
#include "domain/posting/AccountTurnover.h"
#include "engine/Field.h"
#include "engine/StepClock.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <optional>
#include <thread>

namespace gk::engine {
class Connection;
}

namespace gk::domain {

using engine::StepClock;

// The part of the import that only reads the transfer files: the row checks and the posting
// lines' per-account sums. It reads nothing the import writes before its marks, so it can run
// beside the writer on a connection of its own.

// The rows of a transfer file still to import.
QString pendingTransferRows();
// The value of a transfer field as the ledger field stores it: text padded or cut to the
// ledger's width, amounts brought to its scale; dates are stored alike.
QString intoLedger(const engine::FieldDef& from, const engine::FieldDef& to);

// PROMGK's fields the sums are kept in.
struct TurnoverShape {
    engine::FieldDef account, debit, credit;
    QString noPeriod, noCentre; // the empty period and cost centre, at their widths
};

struct TransferReading {
    std::optional<Refusal> refusal; // the first faulty row, of PRENOSGK before PRENOSSA
    TurnoverChanges turnover;       // PRENOSGK's pending lines per account
};

// Reads both files attached to `files` under their aliases. The sums are left out once a row
// is refused, or without a shape (a ledger without kept turnover).
TransferReading readTransferFiles(engine::Connection& files, const std::optional<TurnoverShape>& shape,
                                  ImportSteps& steps);

// readTransferFiles in a thread of its own, on a read-only connection to the files at these
// paths, while the caller writes. The caller must hold the write lock of both files before it
// starts one, so that what it reads is what the writer's transaction is based on. When it
// finds a faulty row it stops the writer's statement (see StopsWhenRefused).
class ReadingAside {
public:
    ReadingAside(const QString& prenosgk, const QString& prenossa, std::optional<TurnoverShape> shape);
    // Stops the reading if it still runs and waits for its thread.
    ~ReadingAside();
    ReadingAside(const ReadingAside&) = delete;
    ReadingAside& operator=(const ReadingAside&) = delete;

    // True from the moment a faulty row is found.
    bool refused() const { return m_refused.load(); }
    // Waits for the reading; rethrows its failure. The steps get the reading's times.
    TransferReading result(ImportSteps& steps);

    // While one lives, a statement of `writer` stops with an error as soon as the reading has
    // refused a row: the writer's work would be rolled back anyway.
    class StopsWhenRefused {
    public:
        StopsWhenRefused(engine::Connection& writer, ReadingAside& reading);
        ~StopsWhenRefused();
        StopsWhenRefused(const StopsWhenRefused&) = delete;
        StopsWhenRefused& operator=(const StopsWhenRefused&) = delete;

    private:
        engine::Connection& m_writer;
    };

private:
    void run(const QString& prenosgk, const QString& prenossa);

    std::optional<TurnoverShape> m_shape;
    ImportSteps m_steps;
    TransferReading m_reading;
    std::exception_ptr m_failure;
    std::atomic<bool> m_refused{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace gk::domain
