#pragma once

#include "engine/Field.h"
#include "engine/Value.h"

#include <QList>
#include <cstdint>
#include <optional>

namespace gk::report {

// Where a source stands: how many rows it has given since its start and the order key of the
// last one, so that a run can go on after that row, in this process or after a pause.
struct SourcePosition {
    std::int64_t rows = 0;
    QList<engine::Value> key;
};

// The rows a report runs over, pulled one at a time in the order the report groups them.
class RowSource {
public:
    virtual ~RowSource() = default;

    virtual const QList<engine::FieldDef>& fields() const = 0;
    // Moves to the next row; false at the end.
    virtual bool next() = 0;
    virtual const QList<engine::Value>& row() const = 0;
    virtual SourcePosition position() const = 0;
    // The next call of next() gives the row after `from` (the first row for a default position).
    virtual void restart(const SourcePosition& from) = 0;
    // Lets go of what the source holds open (a statement, and with it the database's read
    // lock) while a preview waits for the user; next() goes on from position().
    virtual void pause() {}
    // How many rows a run from the start gives, for a progress bar; nothing when a source
    // cannot tell without giving them.
    virtual std::optional<std::int64_t> rowCount() { return std::nullopt; }
};

} // namespace gk::report
