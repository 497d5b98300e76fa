#include "engine/TableTools.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/NameKeys.h"
#include "engine/TableLock.h"
#include "engine/Workspace.h"

#include <functional>
#include <memory>

namespace gk::engine::tabletools {

namespace {

// Whole-table work must not run under another window's or workstation's feet: it takes the
// table exclusively for its duration unless the caller already holds it so.
class ExclusiveUse {
public:
    ExclusiveUse(Workspace& ws, const QString& alias, const QString& table)
    {
        if (!ws.holdsExclusively(alias, table))
            m_lock = std::make_unique<TableLock>(ws.connection().storage(), ws.connection().pathOf(alias), table, Use::Exclusive, ws.name());
    }

private:
    std::unique_ptr<TableLock> m_lock;
};

// The table a tool works on; the audit trail is refused before anything is read.
TableDef toolTable(Workspace& ws, const QString& alias, const QString& table)
{
    audit::refuseChange(alias, table);
    return ws.connection().tableDef(alias, table);
}

QString tagSql(Connection& c, const QString& alias, const QString& table, const TagDef& t, const TableDef& def)
{
    return namekeys::indexSql(c, alias, table, t, def);
}

// Puts a new table of layout `target` in the place of the old one, in one transaction: `fill`
// writes the rows into the new table (named by its argument, still without tags), then the old
// one is dropped and the new one takes its name, name keys, tags and trail triggers. The rows
// go into pages the transaction took from the freelist or the file's end, which the rollback
// journal need not keep, where emptying the table and filling it again would journal every page.
void replaceTable(Workspace& ws, const QString& alias, const TableDef& target,
                  const std::function<void(const QString& twin)>& fill)
{
    Connection& c = ws.connection();
    const QString schema = c.schemaOf(alias);
    const QString temp = target.name + QStringLiteral("$rebuild");
    TableDef tempDef = target;
    tempDef.name = temp;
    tempDef.tags.clear();
    c.clearStatementCache(); // prepared statements on the old table would hold it open
    ws.atomically([&] {
        ws.ensureWriting();
        c.exec(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(schema, quoteIdent(temp)));
        createTable(c, alias, tempDef);
        fill(temp);
        c.forgetTableDef(alias, temp);
        c.clearStatementCache();
        c.exec(QStringLiteral("DROP TABLE %1.%2").arg(schema, quoteIdent(target.name)));
        // Views naming the table keep their text; the legacy rename does not try to rewrite them.
        if (!c.onServer())
            c.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        c.exec(QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(schema, quoteIdent(temp), quoteIdent(target.name)));
        if (!c.onServer())
            c.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        // The keys are made anew from the names as they are now (a width change cuts them).
        for (const QString& f : target.byNameFields()) {
            namekeys::addKeyColumn(c, alias, target.name, f);
            namekeys::fill(c, alias, target.name, f);
        }
        QString tags;
        for (const TagDef& t : target.tags)
            tags += tagSql(c, alias, target.name, t, target);
        if (!tags.isEmpty())
            c.exec(tags);
        c.forgetTableDef(alias, target.name);
        // Dropping the table took its trail triggers with it.
        audit::reinstall(c, alias, target.name);
        return true;
    });
    c.forgetTableDef(alias, target.name);
}

// Copies the table into a new one of layout `target`, through `expressions` (one SQL
// expression per target field over the old table), keeping or renumbering record numbers.
void rebuild(Workspace& ws, const QString& alias, const TableDef& target, const QStringList& expressions,
             bool dropDeleted)
{
    Connection& c = ws.connection();
    const QString schema = c.schemaOf(alias);
    QStringList cols{QStringLiteral("\"_recno\""), QStringLiteral("\"_del\"")};
    for (const FieldDef& f : target.fields)
        cols << quoteIdent(f.name);
    const QString recno = dropDeleted ? QStringLiteral("row_number() OVER (ORDER BY \"_recno\")")
                                      : QStringLiteral("\"_recno\"");
    ws.atomically([&] {
        ws.ensureWriting();
        // Rows packed away are removed one by one first, so the trail has each of them; while
        // the trail is suspended the copy alone leaves them behind.
        if (dropDeleted && c.auditSuspension() == 0)
            c.exec(QStringLiteral("DELETE FROM %1.%2 WHERE \"_del\" <> 0").arg(schema, quoteIdent(target.name)));
        replaceTable(ws, alias, target, [&](const QString& twin) {
            c.exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4, \"_del\", %5 FROM %1.%6 %7 ORDER BY \"_recno\"")
                       .arg(schema, quoteIdent(twin), cols.join(u", "), recno, expressions.join(u", "),
                            quoteIdent(target.name), dropDeleted ? QStringLiteral("WHERE \"_del\" = 0") : QString()));
        });
        return true;
    });
}

// Runs SQL that changes a table's structure as one transaction. Prepared statements would
// keep the old structure, so the cache goes first and the stored definition is read anew.
void runStructural(Workspace& ws, const QString& alias, const QString& table, const std::function<void()>& work)
{
    Connection& c = ws.connection();
    c.clearStatementCache();
    ws.atomically([&] {
        ws.ensureWriting();
        work();
        c.forgetTableDef(alias, table);
        audit::reinstall(c, alias, table); // the triggers name every field as it is now
        return true;
    });
    c.forgetTableDef(alias, table);
}

void runStructural(Workspace& ws, const QString& alias, const QString& table, const QString& sql)
{
    runStructural(ws, alias, table, [&] { ws.connection().exec(sql); });
}

// Every index made anew, and every sort key computed again, so keys another program left stale
// are mended too.
void buildTagsAnew(Connection& c, const QString& alias, const TableDef& def)
{
    QString sql;
    for (const TagDef& t : def.tags)
        sql += c.driver().dropIndexSql(c.unquotedSchema(alias), indexName(def.name, t.name))
               + tagSql(c, alias, def.name, t, def);
    for (const QString& f : def.byNameFields()) {
        namekeys::addKeyColumn(c, alias, def.name, f);
        namekeys::fill(c, alias, def.name, f, true);
    }
    if (!sql.isEmpty())
        c.exec(sql);
}

// A server keeps a table from being dropped while a view of any session selects from it (every
// workstation has its temporary views over the books), so there the table is packed in place:
// the deleted rows go, the others are numbered from 1 in their order, the indexes are built anew.
void packInPlace(Workspace& ws, const QString& alias, const TableDef& def)
{
    Connection& c = ws.connection();
    const QString table = c.qualified(alias, def.name);
    runStructural(ws, alias, def.name, [&] {
        // Removed one by one, so the trail has each of them.
        c.exec(QStringLiteral("DELETE FROM %1 WHERE \"_del\" <> 0").arg(table));
        {
            // A new number is not a change of the row; through negatives no two rows meet.
            const audit::Suspended quiet(c);
            c.exec(QStringLiteral("UPDATE %1 SET \"_recno\" = -n.rn FROM (SELECT \"_recno\" AS old, "
                                  "row_number() OVER (ORDER BY \"_recno\") AS rn FROM %1) AS n "
                                  "WHERE %1.\"_recno\" = n.old")
                       .arg(table));
            c.exec(QStringLiteral("UPDATE %1 SET \"_recno\" = -\"_recno\"").arg(table));
        }
        buildTagsAnew(c, alias, def);
    });
}

QStringList plainColumns(const TableDef& def)
{
    QStringList exprs;
    for (const FieldDef& f : def.fields)
        exprs << quoteIdent(f.name);
    return exprs;
}

} // namespace

void addField(Workspace& ws, const QString& alias, const QString& table, const FieldDef& field)
{
    Connection& c = ws.connection();
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    field.validate();
    if (def.fieldIndex(field.name) >= 0)
        throw EngineError(QStringLiteral("Polje %1 že obstaja v tabeli %2.").arg(field.name, def.name));
    runStructural(ws, alias, def.name,
                  QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(c.qualified(alias, def.name), columnSql(c, alias, field)));
}

void changeWidth(Workspace& ws, const QString& alias, const QString& table, const QString& field, int width)
{
    TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    const int i = def.fieldIndex(field);
    if (i < 0)
        throw EngineError(QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(field, def.name));
    if (def.fields[i].type != FieldType::Char)
        throw EngineError(QStringLiteral("Polje %1 ni znakovno.").arg(field));
    if (width < 1)
        throw EngineError(QStringLiteral("Širina polja mora biti vsaj 1."));
    QStringList exprs = plainColumns(def);
    // substr counts characters, so a Slovenian letter is one, as everywhere in the engine.
    exprs[i] = QStringLiteral("substr(%1 || '%2', 1, %3)").arg(quoteIdent(def.fields[i].name), QString(width, u' ')).arg(width);
    def.fields[i].width = width;
    rebuild(ws, alias, def, exprs, false);
}

void pack(Workspace& ws, const QString& alias, const QString& table)
{
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    if (ws.connection().onServer())
        packInPlace(ws, alias, def);
    else
        rebuild(ws, alias, def, plainColumns(def), true);
}

void reindex(Workspace& ws, const QString& alias, const QString& table)
{
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    if (def.tags.isEmpty())
        return;
    runStructural(ws, alias, def.name, [&] { buildTagsAnew(ws.connection(), alias, def); });
}

void zap(Workspace& ws, const QString& alias, const QString& table)
{
    Connection& c = ws.connection();
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    runStructural(ws, alias, def.name, QStringLiteral("DELETE FROM %1").arg(c.qualified(alias, def.name)));
}

void refill(Workspace& ws, const QString& alias, const QString& table,
            const std::function<void(const QString& into)>& fill)
{
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    if (!ws.connection().onServer()) {
        replaceTable(ws, alias, def, fill);
        return;
    }
    // A server keeps a table from being dropped under the views of other sessions.
    ws.atomically([&] {
        ws.ensureWriting();
        zap(ws, alias, def.name);
        fill(def.name);
        return true;
    });
}

void addTag(Workspace& ws, const QString& alias, const QString& table, const TagDef& tag)
{
    Connection& c = ws.connection();
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    if (def.tag(tag.name))
        throw EngineError(QStringLiteral("Indeks %1 že obstaja v tabeli %2.").arg(tag.name, def.name));
    for (const QString& f : tag.fields)
        def.field(f); // refuses a field the table lacks
    for (const QString& f : tag.byName) {
        const FieldType type = def.field(f).type;
        if (type != FieldType::Char && type != FieldType::Memo)
            throw EngineError(QStringLiteral("Polje %1 tabele %2 ni besedilo: po nazivu ga ni mogoče urediti.")
                                  .arg(f, def.name));
    }
    const QStringList known = def.byNameFields();
    runStructural(ws, alias, def.name, [&] {
        // A key column left from an earlier tag may be stale: it is made anew.
        for (const QString& f : tag.byName)
            if (!known.contains(def.field(f).name)) {
                namekeys::addKeyColumn(c, alias, def.name, def.field(f).name);
                namekeys::fill(c, alias, def.name, def.field(f).name, true);
            }
        c.exec(tagSql(c, alias, def.name, tag, def));
    });
}

void dropTag(Workspace& ws, const QString& alias, const QString& table, const QString& tag)
{
    Connection& c = ws.connection();
    const TableDef def = toolTable(ws, alias, table);
    ExclusiveUse use(ws, alias, def.name);
    runStructural(ws, alias, def.name,
                  c.driver().dropIndexSql(c.unquotedSchema(alias), indexName(def.name, tag)));
}

} // namespace gk::engine::tabletools
