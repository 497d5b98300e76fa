#pragma once

#include "engine/Field.h"
#include "engine/Value.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

namespace gk::engine {

class Connection;
class Statement;
class Workspace;
namespace tablefile {
struct RecordRun;
class RecordEncoder;
} // namespace tablefile

// Table files: one table's rows in our own binary layout, for backups (TABLE.MP) and for
// interchange between modules. The layout and every check a reader makes are described in
// docs/table-file-format.md; keep the two in step.

// What a table file's header describes.
struct TableFileInfo {
    QString path;
    TableDef def; // the table's name and fields as written (no tags)
    std::int64_t rowCount = 0; // records, those marked deleted included
    int headerLength = 0;
    int recordLength = 0;
    std::int64_t memoSize = 0;

    std::int64_t fileSize() const { return headerLength + rowCount * recordLength + memoSize; }
};

// The checksum of the format: CRC-32 as zlib and PNG compute it. Pass the previous result to
// continue over more bytes.
std::uint32_t tableFileCrc32(QByteArrayView data, std::uint32_t crc = 0);
// The checksum of two runs of bytes one after the other, from the checksum of each: lets
// runs be summed apart, in any order, and joined.
std::uint32_t tableFileCrc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// Writes a table file row by row. Nothing appears under `path` until finish() succeeds: the
// rows go to a temporary file beside it, which is synced and then renamed over the real
// name, so a crash or an error leaves either the old file or the new one, never a half.
class TableFileWriter {
public:
    // Throws EngineError when a name does not fit the header, FileFormatError when the
    // temporary file cannot be made.
    TableFileWriter(const QString& path, const TableDef& def);
    ~TableFileWriter(); // without finish(), the temporary file is removed
    TableFileWriter(const TableFileWriter&) = delete;
    TableFileWriter& operator=(const TableFileWriter&) = delete;

    // One value per field of the definition, brought to the field as the engine does.
    void writeRow(const QList<Value>& values, bool deleted = false);
    // One stored row straight from a statement whose columns from `firstColumn` on are the
    // definition's fields in order, as the engine stores them: the same record as writeRow
    // of the values read, without a value object per field.
    void writeStoredRow(const Statement& st, int firstColumn, bool deleted);
    // Records made apart by encoder(), after the rows so far; the run is used up. A run that
    // ended at a row it could not make throws here, naming that row.
    void writeRecords(tablefile::RecordRun& run);
    const tablefile::RecordEncoder& encoder() const;
    void finish();
    std::int64_t rowCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads a table file record by record, checking each value as it comes; the data checksum
// can only be judged once finish() has read to the end.
class TableFileReader {
public:
    // Opens the file and checks its header and exact size; throws FileFormatError.
    explicit TableFileReader(const QString& path);
    ~TableFileReader();
    TableFileReader(const TableFileReader&) = delete;
    TableFileReader& operator=(const TableFileReader&) = delete;

    const TableFileInfo& info() const;
    // Moves to the next record; false after the last. Throws FileFormatError on a bad value.
    bool next();
    std::int64_t recordNumber() const; // 1-based position of the current record in the file
    bool isDeleted() const;
    const QList<Value>& values() const; // in the order of info().def.fields, made on first use
    // The current record's bytes of one field, already checked, laid out as the format says.
    const char* fieldBytes(int field) const;
    // Reads whatever is left and checks the data checksum; throws FileFormatError.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes every stored row of the table, in record-number order and with its deletion mark.
// Buffered changes of open cursors are not stored rows and are not written.
void writeTableFile(Connection& connection, const QString& alias, const QString& table, const QString& path);

// Which stored rows writeTableFileRows writes: at most `maxRows` (-1: all) after record
// number `afterRecno`, in record-number order, for a table split over several files.
struct TableFileRows {
    std::int64_t afterRecno = 0;
    std::int64_t maxRows = -1;
    // A row marked deleted ends the write with nothing written, for a caller that packs the
    // table first if it has to: the check costs nothing beside the rows' own reading.
    bool refuseDeleted = false;
};
struct TableFileRowsWritten {
    std::int64_t rows = 0;
    std::int64_t lastRecno = 0; // of the last row written; afterRecno when none was
    bool deletedFound = false;  // refused: the file was not written
};
TableFileRowsWritten writeTableFileRows(Connection& connection, const QString& alias, const QString& table,
                                        const QString& path, const TableFileRows& rows);

// The size a table file of `def` has before its first record, and the length of one record.
struct TableFileShape {
    int headerLength = 0;
    int recordLength = 0;
};
TableFileShape tableFileShape(const TableDef& def);

TableFileInfo readTableFileHeader(const QString& path);

// Reads the whole file, checking every value and the data checksum.
void verifyTableFile(const QString& path);

// Appends the file's rows at the end of an existing table, fields matched by name: table
// fields the file lacks get blanks, file fields the table lacks are dropped, text is padded
// or cut to the table's width. All rows go in one transaction, so any fault (a bad value,
// a duplicate key, a checksum that does not match at the end) leaves the table unchanged.
// As with the table tools, the caller holds the table. Returns the rows appended.
std::int64_t appendFromTableFile(Workspace& ws, const QString& alias, const QString& table, const QString& path);

} // namespace gk::engine
