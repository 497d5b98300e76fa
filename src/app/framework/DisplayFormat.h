#pragma once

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

// How values read on screen: amounts with the locale's thousands separators and their own
// decimals, exact to the last unit; dates in the locale's short format with the year in
// full, the empty date blank.
QString formatAmount(const engine::Decimal& amount, const QLocale& locale = QLocale());
QString formatDate(const QDate& date, const QLocale& locale = QLocale());
// The format formatDate() writes in.
QString shownDateFormat(const QLocale& locale = QLocale());

// A stored value as a grid cell shows it, for one item-data role: text trimmed, amounts with
// separators and a zero blank, whole numbers plain, dates short, flags as check marks,
// numbers right-aligned.
QVariant cellData(const engine::FieldDef& field, const engine::Value& value, int role);

} // namespace gk::app
