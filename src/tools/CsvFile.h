#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace gk::tools {

// A CSV file read whole into rows of fields: the separator is ';' or ',' (the one the header
// line holds), fields may be quoted with '"' and a doubled quote stands for one. Refused when
// the file cannot be read or a quote is left open.
struct CsvTable {
    QStringList header; // lower case, trimmed
    QList<QStringList> rows;
    QList<int> lineNumbers; // each row's line in the file, the header being line 1
    // The field of `row` under `column`; empty when the row or the header lacks it.
    QString field(int row, const QString& column) const;
};

CsvTable readCsv(const QString& path);

} // namespace gk::tools
