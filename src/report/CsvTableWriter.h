#pragma once

#include "report/TableExport.h"

#include <QByteArray>
#include <QDate>
#include <QSaveFile>

namespace gk::report {

// A table as CSV for a Slovenian spreadsheet: UTF-8 (with a byte-order mark, so that Excel
// reads č, š, ž right), fields separated by semicolons, numbers with a decimal comma and no
// thousands separators, dates as 31.03.2024, lines ending in CR LF and fields quoted as RFC
// 4180 says. The file replaces the one named only once it is complete.
class CsvTableWriter : public TableWriter {
public:
    explicit CsvTableWriter(const QString& path);
    void begin(const QString& title, const QString& markHeading, const QList<TableColumn>& columns) override;
    void row(const QString& mark, const QList<engine::Value>& cells) override;
    void finish() override;

    // A number as the file writes it: "-1234,50" (or with another decimal point).
    static QByteArray number(const engine::Decimal& value);
    static void appendNumber(QByteArray& out, const engine::Decimal& value, char point = ',');

private:
    void text(QStringView value);
    void flush(bool always);
    [[noreturn]] void fail() const;

    QSaveFile m_file;
    QByteArray m_buffer;
    QDate m_lastDate;
    QByteArray m_lastDateText;
};

} // namespace gk::report
