#pragma once

#include "engine/Decimal.h"
#include "engine/Field.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <string_view>
#include <variant>


namespace gk::engine {

class Statement;

// One field's value as the program sees it. A date Value holding an invalid QDate is the
// empty date, which is a valid value of every date field.
class Value {
public:
    Value() = default;
    Value(const QString& text) : m_v(text) {}
    Value(const char* text) : m_v(QString::fromUtf8(text)) {}
    Value(const Decimal& number) : m_v(number) {}
    Value(const QDate& date) : m_v(date) {}
    Value(bool flag) : m_v(flag) {}
    static Value integer(std::int64_t n) { return Value(Decimal::fromInteger(n)); }
    static Value emptyDate() { return Value(QDate()); }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isText() const { return std::holds_alternative<QString>(m_v); }
    bool isNumber() const { return std::holds_alternative<Decimal>(m_v); }
    bool isDate() const { return std::holds_alternative<QDate>(m_v); }
    bool isBool() const { return std::holds_alternative<bool>(m_v); }

    // Conversions are lenient where the meaning is plain (a number from its text, a date from
    // ISO text) and throw EngineError where it is not.
    QString toText() const;
    Decimal toDecimal() const;
    std::int64_t toInteger() const;
    QDate toDate() const;
    bool toBool() const;

    bool operator==(const Value& other) const = default;

    // The same values as assigning a text, but written into the room of the text this value
    // holds when no other value shares it: a reader filling one row after another then makes
    // no new text per cell.
    void setText(QStringView text);
    void setUtf8(std::string_view utf8);
    // `other`, its text (if it is one) copied into this value's own room as setText() does.
    void setOwned(const Value& other);

private:
    std::variant<std::monostate, QString, Decimal, QDate, bool> m_v;
};

// Cuts or pads text to exactly `width` characters; a surrogate pair is never split.
QString fitText(const QString& text, int width);

// Brings a value to the field's declared type and width: pads and cuts text, rounds numbers
// to the field's scale and refuses those with more digits than it holds.
Value normalize(const FieldDef& field, const Value& value);
// The field's value of a fresh row: blanks, zero, the empty date, false (or true for a flag
// declared so).
Value blankValue(const FieldDef& field);

// A fresh row of the table: every field at its blank value.
QList<Value> blankRow(const TableDef& def);

// Writes the date as ISO text into `out` (10 characters; none for the empty date) and
// returns how many were written.
std::size_t isoDate(const QDate& date, char* out);
// Reads a column stored for a field.
Value readValue(const Statement& statement, int column, const FieldDef& field);

// A date field's stored text as its value; a damaged date is refused, never read as none.
Value dateFromStored(const QString& text, const FieldDef& field);
// A stored cell as the field's value, from what the storage says of it: whether it holds an
// integer, the integer, and (asked only where needed) its text.
template <class TextOf>
Value storedValue(const FieldDef& field, bool isInteger, std::int64_t integer, TextOf textOf)
{
    switch (field.type) {
    case FieldType::Char:
    case FieldType::Memo:
        return textOf();
    case FieldType::Numeric:
        if (isInteger)
            return Decimal(integer, field.scale);
        // Written by hand in SQL as a plain number: read it exactly from its text form.
        return Value(textOf()).toDecimal().rescaled(field.scale);
    case FieldType::Date:
        return dateFromStored(textOf(), field);
    case FieldType::Logical:
        return integer != 0;
    }
    return {};
}

} // namespace gk::engine
