#pragma once

#include "report/TableExport.h"

#include <QByteArray>
#include <QSaveFile>
#include <cstdint>
#include <memory>

namespace gk::report {

class ZipStream;

// A table as an Excel workbook, streamed: the sheet's XML is deflated into the zip as the rows
// come, nothing of a row is kept once it is written. Numbers are numbers written digit for
// digit from their Decimal with the column's decimals shown, dates are dates, texts are inline
// strings, the heading row stays in view. A sheet holds 1,048,576 rows; a longer table goes on
// in a further sheet under the same headings. The file replaces the one named only once it is
// complete.
class XlsxTableWriter : public TableWriter {
public:
    // `rowsPerSheet` counts the heading row; Excel's limit unless a test asks for fewer.
    explicit XlsxTableWriter(const QString& path, std::uint32_t rowsPerSheet = 1048576);
    ~XlsxTableWriter() override;
    void begin(const QString& title, const QString& markHeading, const QList<TableColumn>& columns) override;
    void row(const QString& mark, const QList<engine::Value>& cells) override;
    void finish() override;

private:
    void addSheet();
    void endSheet();
    void buildRow(const QString& mark, const QList<engine::Value>& cells);
    void cellStart(int column, const char* style);
    void text(int column, QStringView value, const char* style = nullptr);
    void flush(bool always);
    void check(bool ok) const;
    [[noreturn]] void fail() const;

    QSaveFile m_file;
    std::unique_ptr<ZipStream> m_zip;
    QByteArray m_buffer;      // the sheet's XML not yet deflated
    QByteArray m_rowNumber;   // the current row's number as text
    QList<QByteArray> m_refs; // column letters
    QList<QByteArray> m_styles; // per column: its cell style attribute, empty for none
    QByteArray m_dateStyle;
    QByteArray m_stylesXml;
    QStringList m_headings;
    QList<double> m_widths;
    QList<int> m_columnStyles;
    QString m_title;
    QStringList m_sheetNames;
    std::uint32_t m_rowsPerSheet;
    std::uint32_t m_row = 0;
};

} // namespace gk::report
