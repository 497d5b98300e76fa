/*
 * Makes database files with an older structure and reads files back for comparison. A test derives
 * a definition from a current one, writes it with makeFile(), fills it with addRow(), and later
 * looks at the file through the reading functions. Each of these opens its own connection and
 * closes it on return, so the code being tested finds the file free.
 */
#include "OlderStructure.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QDir>

using namespace gk::engine;

namespace gk::test {

// Makes the two folders only; the database files are left to makeFile().
OlderFolders::OlderFolders() : ledger(dir.filePath(QStringLiteral("2003"))), common(dir.filePath(QStringLiteral("common")))
{
    QDir().mkpath(ledger);
    QDir().mkpath(common);
}

QString OlderFolders::gk() const { return schema::databaseFile(ledger, schema::Database::Gk); }
QString OlderFolders::kpi() const { return schema::databaseFile(ledger, schema::Database::Kpi); }
QString OlderFolders::sifranti() const { return schema::databaseFile(common, schema::Database::Sifranti); }
QString OlderFolders::obresti() const { return schema::databaseFile(ledger, QString::fromLatin1(schema::ObrestiName)); }
// Lies in the temporary folder itself, beside the ledger and common folders.
QString OlderFolders::poda() const { return dir.filePath(QStringLiteral("PODA.db")); }

// Takes out the fields together with every tag that uses one of them, even a tag over several
// fields, since a tag cannot be built on a field the table lacks.
TableDef without(TableDef def, const QStringList& fields)
{
    for (const QString& f : fields) {
        const int i = def.fieldIndex(f);
        if (i < 0)
            throw EngineError(QStringLiteral("No field %1 in %2").arg(f, def.name));
        def.fields.removeAt(i);
        def.tags.removeIf([&](const TagDef& t) { return t.fields.contains(f, Qt::CaseInsensitive); });
    }
    return def;
}

// The tags stay as plain ones, so a file can hold the duplicate keys that a primary tag refuses.
TableDef noPrimaryKeys(TableDef def)
{
    for (TagDef& t : def.tags)
        t.primary = false;
    return def;
}

// The field must be in the definition, as its index is used directly.
TableDef narrower(TableDef def, const QString& field, int width)
{
    def.fields[def.fieldIndex(field)].width = width;
    return def;
}

TableDef withTags(TableDef def, const QList<TagDef>& tags)
{
    def.tags = tags;
    return def;
}

void makeFile(const QString& path, const QString& alias, const QList<TableDef>& tables)
{
    Connection c;
    c.attach(path, alias, OpenMode::Create);
    // One transaction for all tables: if one cannot be made, the exception skips the COMMIT and
    // none of them is kept.
    c.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const TableDef& def : tables)
        createTable(c, alias, def);
    c.exec(QStringLiteral("COMMIT"));
}

// The values must name fields of the table, as their indexes are not checked here. The fields not
// named keep what blankRow() gives them.
void addRow(const QString& path, const QString& alias, const QString& table,
            std::initializer_list<std::pair<const char*, Value>> values, bool deleted)
{
    Workspace ws(QStringLiteral("older"));
    ws.attach(path, alias);
    Cursor c(ws, alias, table);
    QList<Value> row = blankRow(c.def());
    for (const auto& [field, value] : values)
        row[c.def().fieldIndex(QLatin1String(field))] = value;
    c.appendRow(row);
    if (deleted)
        c.deleteRow();
}

QList<QStringList> fileRows(const QString& path, const QString& sql)
{
    Connection c;
    // Read only, so that looking at a file cannot change what a later comparison sees.
    c.attach(path, QStringLiteral("F"), OpenMode::ReadOnly);
    Statement st = c.prepare(sql);
    QList<QStringList> result;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i));
        result << row;
    }
    return result;
}

// Gives the structure and all rows as one list, so comparing the lists from before and after an
// operation shows whether the file changed. Sorting by name and by _recno keeps the order steady
// between calls.
QStringList fileState(const QString& path)
{
    QStringList state;
    for (const QStringList& r : fileRows(path, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
        state << r.join(u'|');
    for (const QStringList& t :
         fileRows(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        for (const QStringList& r : fileRows(path, QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"_recno\"").arg(t[0])))
            state << t[0] + u':' + r.join(u'|');
    return state;
}

// Gives name and notation together, such as "sif C(4)", in the order of the stored fields.
QStringList fieldsOf(const QString& path, const QString& table)
{
    Connection c;
    c.attach(path, QStringLiteral("F"), OpenMode::ReadOnly);
    QStringList out;
    for (const FieldDef& f : c.tableDef(QStringLiteral("F"), table).fields)
        out << f.name + u' ' + f.notation();
    return out;
}

// A star in front marks a primary tag, so a lost or gained key shows as well as a changed name.
QStringList tagsOf(const QString& path, const QString& table)
{
    Connection c;
    c.attach(path, QStringLiteral("F"), OpenMode::ReadOnly);
    QStringList out;
    for (const TagDef& t : c.tableDef(QStringLiteral("F"), table).tags)
        out << (t.primary ? QStringLiteral("*") : QString()) + t.name;
    return out;
}

} // namespace gk::test
