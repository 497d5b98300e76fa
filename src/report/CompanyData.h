#pragma once

#include "report/Expression.h"

#include <QString>
#include <QStringList>

namespace gk::report {

// The company's own data from the settings table PODA, which every page header may print.
QStringList companyFields();
// The fields of PODA's first row as report variables, trimmed; blank when the table or its
// row is missing, so a layout still binds and prints.
Variables companyVariables(const QString& podaPath);
// What every report may print: the company's data and `meje`, the bounds a run was limited
// by, as its caller words them (blank when nothing limits it).
Variables reportVariables(const QString& podaPath, const QString& bounds = {});

} // namespace gk::report
