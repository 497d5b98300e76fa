#pragma once

#include "report/QuerySource.h"

#include <QString>
#include <optional>

namespace gk::report {

// The program's named reports and the data each runs over when nothing narrows it: the code
// lists' printouts and the ledger's views. A layout names none of this, so editing a layout
// cannot reach a table its report does not read.

// The printout of a code list: its table, the columns its layout may print (UPOR's password
// hash is never among them) and its code, which orders the rows by default.
struct CodeListReport {
    QString report;
    QString database;
    QString table;
    QStringList columns; // empty: all
    QString code;
};

const QList<CodeListReport>& codeListReports();
// Letter case aside; null when the name is not a code list's report.
const CodeListReport* codeListReport(const QString& report);

// The rows of a code list in the order of `orderField` (an indexed field), each row once.
RowQuery codeListQuery(const CodeListReport& list, const QString& orderField);

// The rows whose `field` is one of the picked values, asked so that an index finds them.
engine::Condition codeListPicked(const CodeListReport& list, const engine::FieldDef& field,
                                 const QList<engine::Value>& values);

// The data of a report run without a condition: a code list in code order, a ledger view in
// its own order. Empty for a report whose caller always builds its data.
std::optional<RowQuery> catalogSource(const QString& report);

} // namespace gk::report
