#pragma once

#include "engine/Decimal.h"
#include "engine/Value.h"
#include "report/Expression.h"

#include <QDate>
#include <QString>

namespace gk::report {

enum class Align { Auto, Left, Right, Center };

// How a cell shows its value: amounts with the locale's thousands separators and two
// decimals, dates in the locale's short format, as the forms show them (on a Slovenian
// system "1.234,56" and "31.03.2024").
struct CellFormat {
    enum Kind { Plain, Amount, Number, Date };
    Kind kind = Plain;
    int decimals = 2;      // Number
    QString datePattern;   // Date; empty for the default
    bool blankZero = false; // a zero number or an empty date shows nothing
    bool currency = false;  // " SIT" after a shown number
};

// A number with the locale's decimal mark, rounded half away from zero to `decimals`, with or
// without thousands separators.
QString formatNumber(const engine::Decimal& number, int decimals, bool thousands);
QString formatDate(const QDate& date, const QString& pattern);
// The value a cell of this format shows, before it becomes text: a number rounded to the
// format's decimals, a valid date, "Da"/"Ne" for a flag, text; null where the cell is blank.
engine::Value shownValue(const engine::Value& value, ValueType type, const CellFormat& format);
// The text a value of the given kind shows in a cell of this format.
QString formatValue(const engine::Value& value, ValueType type, const CellFormat& format);

// Exactly `width` characters: cut or padded by the alignment. A number that does not fit is
// shown as asterisks, never with digits cut off.
QString placeText(const QString& text, int width, Align align, bool isNumber);
// Characters as a layout counts them (code points).
int textWidth(const QString& text);

} // namespace gk::report
