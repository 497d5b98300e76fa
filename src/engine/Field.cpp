/*
 * Turns field definitions into the type and default text of a stored column and reads that text
 * back, so sqlType(), sqlDefault() and fromSqlType() must change together: a type name altered in
 * one alone no longer survives the round trip. validate() sets the limits on names and sizes, and
 * conversion does not call it. The table lookups ignore case and hand back the stored definitions,
 * while the last helpers name and quote the columns that the engine adds beside the declared ones.
 */
#include "engine/Field.h"

#include "engine/Error.h"

#include <QRegularExpression>

namespace gk::engine {

// SQLite derives a column's affinity from parts of the type name: INT gives INTEGER, CHAR or TEXT
// gives TEXT. A plain DECIMAL would get NUMERIC affinity instead, hence the _INT ending.
QString FieldDef::sqlType() const
{
    switch (type) {
    case FieldType::Char:
        return QStringLiteral("CHAR(%1)").arg(width);
    case FieldType::Numeric:
        return QStringLiteral("DECIMAL_INT(%1,%2)").arg(width).arg(scale);
    case FieldType::Date:
        return QStringLiteral("DATE_TEXT");
    case FieldType::Logical:
        return QStringLiteral("BOOL_INT");
    case FieldType::Memo:
        return QStringLiteral("MEMO_TEXT");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

// A Char default is padded to the full width, so C(3) gives a literal of three spaces between
// quotes, while dates and memos start as the empty string.
QString FieldDef::sqlDefault() const
{
    switch (type) {
    case FieldType::Char:
        return u'\'' + QString(width, u' ') + u'\'';
    case FieldType::Numeric:
        return QStringLiteral("0");
    case FieldType::Logical:
        return defaultTrue ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Date:
    case FieldType::Memo:
        return QStringLiteral("''");
    }
    return {};
}

// *out is assigned only when a type matches, so after false the caller's definition is unchanged.
// Sizes are taken as they stand; their ranges are checked in validate().
bool FieldDef::fromSqlType(const QString& name, const QString& declared, FieldDef* out,
                           const QString& declaredDefault)
{
    static const QRegularExpression charRe(QStringLiteral("^CHAR\\((\\d+)\\)$"));
    static const QRegularExpression numRe(QStringLiteral("^DECIMAL_INT\\((\\d+),(\\d+)\\)$"));
    // Case and spaces are evened out first, so "decimal_int(19, 2)" matches as DECIMAL_INT(19,2)
    // and gives N(19,2).
    const QString t = declared.trimmed().toUpper().remove(u' ');
    if (auto m = charRe.match(t); m.hasMatch()) {
        *out = C(name, m.captured(1).toInt());
        return true;
    }
    if (auto m = numRe.match(t); m.hasMatch()) {
        *out = N(name, m.captured(1).toInt(), m.captured(2).toInt());
        return true;
    }
    if (t == QLatin1String("DATE_TEXT")) {
        *out = D(name);
        return true;
    }
    // Only the default 1 makes the flag start true; a missing default reads as false.
    if (t == QLatin1String("BOOL_INT")) {
        *out = L(name, declaredDefault.trimmed() == QLatin1String("1"));
        return true;
    }
    if (t == QLatin1String("MEMO_TEXT")) {
        *out = M(name);
        return true;
    }
    return false;
}

// Throws at the first rule broken, the name before the sizes; D, L and M have only their name
// checked. The scale must be smaller than the precision: N(3,2) passes, N(2,2) is refused.
void FieldDef::validate() const
{
    const auto refuse = [this](const QString& why) {
        throw EngineError(QStringLiteral("Polje %1 %2: %3").arg(name, notation(), why));
    };
    // An identifier that every program reading the files, and the table files' 32-byte name
    // slot, can hold; the engine's own columns begin with an underscore.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,31}$"));
    if (!identifier.match(name).hasMatch())
        refuse(QStringLiteral("neveljavno ime polja: dovoljene so črke brez strešic, številke in podčrtaj, na "
                              "začetku črka, največ 32 znakov"));
    if (type == FieldType::Char && (width < 1 || width > 65535))
        refuse(QStringLiteral("širina mora biti od 1 do 65535 znakov"));
    // 19 digits: N(19,2) amounts are the system's own type; 64 bits hold them up to
    // 92 233 720 368 547 758.07, and a larger value is refused when it is written.
    if (type == FieldType::Numeric && (width < 1 || width > 19 || scale < 0 || scale > 9 || scale >= width))
        refuse(QStringLiteral("natančnost mora biti od 1 do 19 mest, decimalk manj kot mest in največ 9"));
}

// A zero scale is left out, giving N(5) but N(19,2). validate() puts this text in its messages, so
// it must also work for definitions that are refused.
QString FieldDef::notation() const
{
    switch (type) {
    case FieldType::Char:
        return QStringLiteral("C(%1)").arg(width);
    case FieldType::Numeric:
        return scale ? QStringLiteral("N(%1,%2)").arg(width).arg(scale) : QStringLiteral("N(%1)").arg(width);
    case FieldType::Date:
        return QStringLiteral("D");
    case FieldType::Logical:
        return QStringLiteral("L");
    case FieldType::Memo:
        return QStringLiteral("M");
    }
    return {};
}

int TableDef::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The reference points into `fields` and holds only while that list is unchanged; the same goes
// for the pointer from tag().
const FieldDef& TableDef::field(const QString& fieldName) const
{
    const int i = fieldIndex(fieldName);
    if (i < 0)
        throw EngineError(QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(fieldName, name));
    return fields[i];
}

const TagDef* TableDef::tag(const QString& tagName) const
{
    for (const TagDef& t : tags)
        if (t.name.compare(tagName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Names come out as the field definitions spell them, in the order the tags first mention them.
// Two tags naming "City" and "CITY" therefore give one entry, and a name with no matching field is
// skipped.
QStringList TableDef::byNameFields() const
{
    QStringList names;
    for (const TagDef& t : tags)
        for (const QString& f : t.byName)
            if (const int i = fieldIndex(f); i >= 0 && !names.contains(fields[i].name))
                names << fields[i].name;
    return names;
}

QString sortKeyColumn(const QString& field)
{
    return QLatin1String(SortKeyPrefix) + field;
}

// The comparison is exact in case. A name that passed validate() begins with a letter, so it can't
// be taken for one of these.
bool isEngineColumn(const QString& column)
{
    return column == QLatin1String(RecnoColumn) || column == QLatin1String(DeletedColumn)
           || column.startsWith(QLatin1String(SortKeyPrefix));
}

// Quotes inside the name are doubled, so a"b becomes "a""b" and can't end the identifier early.
QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace gk::engine
