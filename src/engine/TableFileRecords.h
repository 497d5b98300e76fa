#pragma once

// Records of a table file made in memory, apart from the file they go into: the writer
// gathers its rows so, and the readers of a large table make such runs side by side. Not for
// use outside the engine.

#include "engine/TableFileLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct sqlite3_stmt;

namespace gk::engine::tablefile {

// Consecutive records with the memo text they name. A memo offset counts from the run's own
// text until the writer puts the run after what its file holds already.
struct RecordRun {
    QByteArray records;
    std::int64_t rows = 0;
    QByteArray memo;
    QList<qsizetype> memoAt; // where in `records` an offset naming some text lies
    std::uint32_t crc = 0;   // of `records`, once sealed
    bool sealed = false;
    QString failure; // why the row after the run's last could not be made
    bool deletedFound = false; // the row after the run's last is marked deleted, and was refused

    void seal()
    {
        crc = tableFileCrc32(records);
        sealed = true;
    }
};

// Lays rows out as records of one table's file.
class RecordEncoder {
public:
    explicit RecordEncoder(const TableDef& def);

    qint64 recordLength() const { return m_recordLength; }
    const QList<int>& offsets() const { return m_offsets; }

    // One value per field of the definition, brought to the field as the engine does. Both
    // throw EngineError and then leave the run as it was.
    void append(RecordRun& run, const QList<Value>& values, bool deleted) const;
    // The current row of a statement whose columns from `firstColumn` on are the fields in
    // order, as the engine stores them: the same record as append() of the values read.
    void appendStored(RecordRun& run, sqlite3_stmt* h, int firstColumn, bool deleted) const;

private:
    char* newRecord(RecordRun& run, bool deleted) const;
    void placeMemo(RecordRun& run, const Value& v, qsizetype at) const;
    void encode(RecordRun& run, int field, const Value& v, qsizetype at) const;

    TableDef m_def;
    QList<int> m_offsets;
    qint64 m_recordLength = 0;
};

} // namespace gk::engine::tablefile
