#pragma once

#include "report/ReportRun.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace gk::report {

// A report's rows as a table for a spreadsheet: one row per printed detail line with the
// columns' values (numbers as numbers, dates as dates), and the group and summary lines as rows
// marked in a first column. Rows go to the writer as they are read; nothing is kept.

struct TableColumn {
    QString heading;
    ValueType type = ValueType::Text;
    CellFormat format;
};

// A text without its trailing blanks, as a cell shows it.
inline QStringView cellText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return QStringView(text).left(end);
}

class TableWriter {
public:
    virtual ~TableWriter() = default;
    // `columns` come after the mark column, whose heading is `markHeading`.
    virtual void begin(const QString& title, const QString& markHeading, const QList<TableColumn>& columns) = 0;
    // One row: its mark (empty for a detail line) and one cell per column, already shown as
    // the print shows it: a null value is an empty cell, numbers are Decimals rounded to the
    // column's decimals, dates are valid QDates, everything else is text. Text fields are
    // stored padded: a writer leaves out trailing blanks, and a text of blanks is an empty cell.
    virtual void row(const QString& mark, const QList<engine::Value>& cells) = 0;
    // Completes the file; throws EngineError when it cannot be written. A writer destroyed
    // without finish() leaves no file behind and an existing one as it was.
    virtual void finish() = 0;
};

// The texts of the mark column.
namespace TableMark {
inline const QString Heading = QStringLiteral("Vrsta");
inline const QString GroupHeader = QStringLiteral("Skupina");
inline const QString GroupFooter = QStringLiteral("Vsota skupine");
inline const QString Summary = QStringLiteral("Skupaj");
} // namespace TableMark

// Called now and then with the rows read so far; returns false to stop.
using ExportProgress = std::function<bool(std::int64_t rows)>;

// Writes the report of `layout` over `source` (from its start) to `writer`. Returns false when
// `progress` stopped it, before finish(). Throws ReportError / EngineError like a run.
bool exportTable(const CompiledLayout& layout, RowSource& source, const RunOptions& options, TableWriter& writer,
                 const ExportProgress& progress = {});

} // namespace gk::report
