/*
 * Converts field values between the types a Value can hold, and reads them from stored cells.
 * toDecimal and toDate try the held alternatives in turn and throw EngineError where none fits;
 * normalize builds on these conversions to bring a value to its field's type, width and scale. In
 * reading, readValue takes well-formed dates straight from the bytes and leaves the rest to
 * storedValue and dateFromStored. The three setters share one rule: a text buffer is written in
 * place only while no other value shares it.
 */
#include "engine/Value.h"

#include "engine/Error.h"

#include "engine/Connection.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace gk::engine {

QString Value::toText() const
{
    if (const auto* s = std::get_if<QString>(&m_v))
        return *s;
    if (const auto* d = std::get_if<Decimal>(&m_v))
        return d->toString();
    // The empty date becomes an empty text, not an error.
    if (const auto* dt = std::get_if<QDate>(&m_v))
        return dt->isValid() ? dt->toString(Qt::ISODate) : QString();
    if (const auto* b = std::get_if<bool>(&m_v))
        return *b ? QStringLiteral("T") : QStringLiteral("F");
    return {};
}

Decimal Value::toDecimal() const
{
    if (const auto* d = std::get_if<Decimal>(&m_v))
        return *d;
    if (const auto* s = std::get_if<QString>(&m_v)) {
        // Blank text, such as the padding of an empty Char field, counts as no number and is not
        // refused.
        if (s->trimmed().isEmpty())
            return {};
        bool ok = false;
        const Decimal d = Decimal::parse(*s, Decimal::MaxScale, &ok);
        if (!ok)
            throw EngineError(QStringLiteral("Vrednost \"%1\" ni številka.").arg(*s));
        return d;
    }
    if (const auto* b = std::get_if<bool>(&m_v))
        return Decimal::fromInteger(*b ? 1 : 0);
    if (isNull())
        return {};
    // Only dates get this far, the empty date included.
    throw EngineError(QStringLiteral("Datum ni številka."));
}

std::int64_t Value::toInteger() const
{
    // At scale 0 the units are the whole number itself, rescaled having rounded off any fraction.
    return toDecimal().rescaled(0).units();
}

QDate Value::toDate() const
{
    if (const auto* dt = std::get_if<QDate>(&m_v))
        return *dt;
    if (const auto* s = std::get_if<QString>(&m_v)) {
        if (s->trimmed().isEmpty())
            return {};
        const QDate d = QDate::fromString(s->trimmed(), Qt::ISODate);
        if (!d.isValid())
            throw EngineError(QStringLiteral("Vrednost \"%1\" ni datum.").arg(*s));
        return d;
    }
    if (isNull())
        return {};
    throw EngineError(QStringLiteral("Vrednost ni datum."));
}

bool Value::toBool() const
{
    if (const auto* b = std::get_if<bool>(&m_v))
        return *b;
    if (const auto* d = std::get_if<Decimal>(&m_v))
        return !d->isZero();
    if (const auto* s = std::get_if<QString>(&m_v)) {
        // Case and surrounding blanks do not matter, but a word not listed here is false: "y"
        // gives true, "yes" gives false.
        const QString t = s->trimmed().toUpper();
        return t == QLatin1String("T") || t == QLatin1String("Y") || t == QLatin1String("1")
               || t == QLatin1String(".T.") || t == QLatin1String("TRUE");
    }
    return false;
}

namespace {

// The text a value holds when it may write into it, else null.
QString* ownText(std::variant<std::monostate, QString, Decimal, QDate, bool>& v)
{
    // Writing into a shared text would make Qt copy the old characters first, only for them to be
    // overwritten.
    QString* s = std::get_if<QString>(&v);
    return s && s->isDetached() ? s : nullptr;
}

} // namespace

void Value::setText(QStringView text)
{
    if (QString* s = ownText(m_v)) {
        // The view must not point into this same text, as resize may move it before the copy.
        s->resize(text.size());
        std::copy(text.begin(), text.end(), s->data());
        return;
    }
    m_v = text.toString();
}

void Value::setUtf8(std::string_view utf8)
{
    QString* s = ownText(m_v);
    // Below 0x80 one byte is one UTF-16 unit, so the length is known before decoding; a single "č"
    // (two bytes, one unit) sends the whole text through fromUtf8.
    if (s && std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        s->resize(static_cast<qsizetype>(utf8.size()));
        QChar* out = s->data();
        for (const char c : utf8)
            *out++ = QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return;
    }
    m_v = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void Value::setOwned(const Value& other)
{
    // Plain assignment would share the other value's buffer, and the next setText here would then
    // need a new one.
    if (const QString* text = std::get_if<QString>(&other.m_v))
        setText(*text);
    else
        m_v = other.m_v;
}

QString fitText(const QString& text, int width)
{
    // Width counts characters (code points), so a Slovenian letter is one and an emoji too.
    int units = 0;
    int chars = 0;
    // units walks UTF-16 units while chars counts characters. For "a😀" and width 3, units goes 1,
    // 3 and chars 1, 2; the text then ends and one space is added.
    while (units < text.size() && chars < width) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
        ++chars;
    }
    QString out = text.left(units);
    if (chars < width)
        out.append(QString(width - chars, u' '));
    return out;
}

Value normalize(const FieldDef& field, const Value& value)
{
    switch (field.type) {
    case FieldType::Char:
        return fitText(value.toText(), field.width);
    case FieldType::Memo:
        return value.toText();
    case FieldType::Numeric: {
        const Decimal d = value.toDecimal().rescaled(field.scale);
        // Rounding comes before the check because it can add a digit: with width 5 and scale 2
        // three integer digits fit, and 999.999 becomes 1000.00, which is refused.
        if (d.integerDigits() > field.width - field.scale)
            throw EngineError(QStringLiteral("Številka %1 je prevelika za polje %2 %3.")
                                  .arg(d.toString(), field.name, field.notation()));
        return d;
    }
    case FieldType::Date:
        return value.toDate();
    case FieldType::Logical:
        return value.toBool();
    }
    return {};
}

Value blankValue(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Char:
        return QString(field.width, u' ');
    case FieldType::Memo:
        // This is a Value holding an empty text, so isNull() is false for it.
        return QString();
    case FieldType::Numeric:
        return Decimal(0, field.scale);
    case FieldType::Date:
        return QDate();
    case FieldType::Logical:
        return field.defaultTrue;
    }
    return {};
}

QList<Value> blankRow(const TableDef& def)
{
    QList<Value> row;
    row.reserve(def.fields.size());
    for (const FieldDef& f : def.fields)
        row << blankValue(f);
    return row;
}

std::size_t isoDate(const QDate& d, char* iso)
{
    // Callers must go by the returned length: the empty date leaves the buffer untouched, and no
    // terminating zero is ever written.
    if (!d.isValid())
        return 0;
    // Written by hand: this runs for every date of every row written.
    const int y = d.year(), m = d.month(), day = d.day();
    // Each division and remainder picks one digit: for 2024 they give 2, 0, 2 and 4.
    iso[0] = char('0' + y / 1000 % 10);
    iso[1] = char('0' + y / 100 % 10);
    iso[2] = char('0' + y / 10 % 10);
    iso[3] = char('0' + y % 10);
    iso[4] = '-';
    iso[5] = char('0' + m / 10);
    iso[6] = char('0' + m % 10);
    iso[7] = '-';
    iso[8] = char('0' + day / 10);
    iso[9] = char('0' + day % 10);
    return 10;
}

Value dateFromStored(const QString& text, const FieldDef& field)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return QDate();
    const QDate d = QDate::fromString(s, Qt::ISODate);
    // Reading a damaged date as "no date" would lose it unseen, in a backup above all.
    if (!d.isValid())
        throw EngineError(QStringLiteral("Shranjeni datum \"%1\" polja %2 ni veljaven.").arg(s, field.name));
    return d;
}

namespace {

// A date as the engine stores it, "2024-03-31", read from the stored bytes without a text of
// its own; nothing for anything else (the empty date, a damaged one), which the general
// reading judges.
std::optional<QDate> storedIsoDate(std::string_view s)
{
    // With length and dashes fixed here, the loop has only digits left to check.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    for (std::size_t i = 0, part = 0; i < s.size(); ++i) {
        if (i == 4 || i == 7) {
            ++part;
            continue;
        }
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        // Digits build up from the left, so "2024" passes through 2, 20 and 202.
        parts[part] = parts[part] * 10 + (s[i] - '0');
    }
    const QDate d(parts[0], parts[1], parts[2]);
    // A well-shaped but impossible date such as 2024-02-30 yields nothing, and dateFromStored then
    // throws on it.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

Value readValue(const Statement& st, int column, const FieldDef& field)
{
    // Every row of a report or an export has its dates read: the usual form goes the short way.
    if (field.type == FieldType::Date)
        if (const std::optional<QDate> d = storedIsoDate(st.columnUtf8(column)))
            return *d;
    const bool integer = field.type == FieldType::Numeric ? st.columnIsInteger(column) : false;
    const bool needsInt = integer || field.type == FieldType::Logical;
    // The text goes in as a callable, so a number stored as an integer never has its text fetched:
    // 12345 at scale 2 becomes 123.45 directly.
    return storedValue(field, integer, needsInt ? st.columnInt(column) : 0, [&] { return st.columnText(column); });
}

} // namespace gk::engine
