#pragma once

#include "domain/common/DisplayFormat.h"

#include <QLocale>
#include <QString>
#include <QVariant>

class QDate;

namespace gk::engine {
class Decimal;
class Value;
struct FieldDef;
}

namespace gk::app {

// The one way amounts and dates read, shared with the reports.
using domain::formatAmount;
using domain::formatDate;
using domain::shownDateFormat;

// A stored value as a grid cell shows it, for one item-data role: text trimmed, amounts with
// separators and a zero blank, whole numbers plain, dates short, flags as check marks,
// numbers right-aligned.
QVariant cellData(const engine::FieldDef& field, const engine::Value& value, int role);

} // namespace gk::app
