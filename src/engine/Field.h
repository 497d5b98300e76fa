#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace gk::engine {

enum class FieldType { Char, Numeric, Date, Logical, Memo };

// One declared field: C(n) text of n characters, N(p,s) exact number, D date, L flag, M memo.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Char;
    int width = 0; // characters for C, digits (precision) for N
    int scale = 0; // decimals for N
    bool defaultTrue = false; // an L field whose new rows start true

    static FieldDef C(const QString& name, int width) { return {name, FieldType::Char, width, 0}; }
    static FieldDef N(const QString& name, int precision, int scale = 0)
    {
        return {name, FieldType::Numeric, precision, scale};
    }
    static FieldDef D(const QString& name) { return {name, FieldType::Date, 0, 0}; }
    static FieldDef L(const QString& name, bool initial = false) { return {name, FieldType::Logical, 0, 0, initial}; }
    static FieldDef M(const QString& name) { return {name, FieldType::Memo, 0, 0}; }

    // The declared SQLite column type; it carries the field's type and width, so the stored
    // schema alone describes the table. Each name maps to the SQLite affinity the values need.
    QString sqlType() const;
    // The column's default value as a SQL literal (blank text, 0, empty date, false).
    QString sqlDefault() const;
    // Reads back a declared type and default written by sqlType() and sqlDefault(); returns
    // false for foreign columns.
    static bool fromSqlType(const QString& name, const QString& declared, FieldDef* out,
                            const QString& declaredDefault = {});
    // Refuses a definition the storage cannot hold: text without width, a scale beyond the
    // precision, more digits than 64-bit units carry.
    void validate() const;
    // The system's short notation: "C(10)", "N(19,2)", "D", "L", "M".
    QString notation() const;

    bool operator==(const FieldDef&) const = default;
};

// A stored index order over one or more fields; a primary tag also forbids equal keys.
// Fields named in `byName` (text fields holding names) order in Slovenian alphabetical order:
// the index is on the field's sort-key column, which the engine keeps (see SortKey.h).
// A tag with the deletion mark ends its index with it, so that sums over the rows not marked
// deleted read the index alone, without a row of the table.
struct TagDef {
    QString name;
    QStringList fields;
    bool primary = false;
    QStringList byName = {};
    bool withDeletionMark = false;

    bool isByName(const QString& field) const { return byName.contains(field, Qt::CaseInsensitive); }
    bool operator==(const TagDef&) const = default;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QList<TagDef> tags;

    int fieldIndex(const QString& fieldName) const; // -1 when absent; case-insensitive
    const FieldDef& field(const QString& fieldName) const; // throws EngineError when absent
    const TagDef* tag(const QString& tagName) const; // nullptr when absent; case-insensitive
    // The fields some tag orders by name: each has a sort-key column that every write keeps.
    QStringList byNameFields() const;
};

// The engine's own columns in every table: storage position and deletion mark.
inline constexpr const char* RecnoColumn = "_recno";
inline constexpr const char* DeletedColumn = "_del";
// A name field's sort key lives in a column of this prefix and the field's name. It may be
// NULL: programs that do not know it leave it so, and the engine fills it in (NameKeys.h).
inline constexpr const char* SortKeyPrefix = "_sk_";
QString sortKeyColumn(const QString& field);
// True for the engine's own columns (record number, deletion mark, sort keys).
bool isEngineColumn(const QString& column);

// Quotes an identifier for SQL.
QString quoteIdent(const QString& name);

} // namespace gk::engine
