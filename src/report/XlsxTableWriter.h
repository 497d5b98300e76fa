#pragma once

#include "report/TableExport.h"

#include <QTemporaryFile>
#include <QByteArray>
#include <cstdint>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace gk::report {

// A table as an Excel workbook, streamed: libxlsxwriter's constant-memory mode writes each row
// out once the next one starts. Numbers are numbers with the column's decimals shown, dates
// are dates, the heading row stays in view. A sheet holds 1,048,576 rows; a longer table goes
// on in a further sheet under the same headings. The file replaces the one named only once it
// is complete.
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
    const char* utf8(QStringView text);
    void check(int error) const;
    [[noreturn]] void fail() const;

    QString m_path;
    QTemporaryFile m_temp;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_heading = nullptr;
    lxw_format* m_date = nullptr;
    QList<lxw_format*> m_formats; // per column; null for none
    QStringList m_headings;
    QString m_title;
    int m_sheets = 0;
    std::uint32_t m_rowsPerSheet;
    QByteArray m_scratch;
    std::uint32_t m_row = 0;
};

} // namespace gk::report
