/*
 * Upgrades one table to its target definition inside a single transaction. The steps run in a
 * fixed order: missing columns, the widened field, primary keys, rebuilt tags, the table's own
 * last step, and then the missing tags. Each step reads the stored definition again where an
 * earlier one may have changed it, and does only what is still lacking, apart from the tags
 * rebuilt at every run. Duplicate or empty key values do not fail the upgrade; they yield a
 * message and the key is left out.
 */
#include "schema/UpgradeTable.h"

#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"

#include <optional>

namespace gk::schema::upgrade {

using engine::Connection;
using engine::FieldDef;
using engine::TableDef;
using engine::TagDef;
namespace tools = engine::tabletools;

namespace {

// Order counts, because a key over a, b is a different index from one over b, a; letter case does
// not.
bool sameFields(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Guards the building of tags and keys: a tag over a column that the table lacks is skipped, not
// attempted.
bool hasFields(const TableDef& stored, const TagDef& tag)
{
    for (const QString& f : tag.fields)
        if (stored.fieldIndex(f) < 0)
            return false;
    return true;
}

// Reads every stored key in byte order, rows marked deleted too (the primary key covers them).
// The message of the first duplicate, or of the row after an empty key; none when the key can
// be made.
std::optional<QString> keyCheck(Connection& c, const QString& alias, const QString& table, const QString& field,
                                const QString& word)
{
    // With the word PP the message reads "Dvojni vnos PP pri", without one "Dvojni vnos v tabeli
    // DAVK pri", followed by the key.
    const QString what = word.isEmpty() ? QStringLiteral("v tabeli ") + table : word;
    engine::Statement st = c.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                                         .arg(engine::quoteIdent(field), c.qualified(alias, table)));
    std::optional<QString> previous; // before the first row, no key equals it
    while (st.step()) {
        const QString key = st.columnText(0);
        // Sorting puts equal keys side by side, so comparing with the previous row is enough: A,
        // B, B stops at the second B. This test comes first, so two identical blank keys count as
        // a duplicate and not as an empty entry.
        if (previous && key == *previous)
            return QStringLiteral("Ponovno izvedi nadgrajevanje. Dvojni vnos %1 pri ").arg(what) + key.trimmed();
        // For a blank key followed by A1 the message names A1, which gives the user a row to look
        // beside.
        if (previous && previous->trimmed().isEmpty())
            return QStringLiteral("Ponovno izvedi nadgrajevanje. Prazen vnos %1 pri ").arg(what) + key.trimmed();
        previous = key;
    }
    return std::nullopt;
}

void addMissingFields(engine::Workspace& ws, const TableUpgrade& u)
{
    Connection& c = ws.connection();
    const TableDef stored = c.tableDef(u.alias, u.target.name);
    for (const FieldDef& f : u.target.fields) {
        // A column is matched by name alone; one that exists keeps its type and width here.
        if (stored.fieldIndex(f.name) >= 0)
            continue;
        tools::addField(ws, u.alias, stored.name, f);
        // Only a column added just now gets its start value, so existing data is never
        // overwritten. The literal goes into the SQL as it stands, so text would need its own
        // quotes. Without a WHERE clause, rows marked deleted are filled too.
        if (auto start = u.startValues.constFind(f.name); start != u.startValues.constEnd()) {
            ws.ensureWriting();
            c.exec(QStringLiteral("UPDATE %1 SET %2 = %3")
                       .arg(c.qualified(u.alias, stored.name), engine::quoteIdent(f.name), *start));
        }
    }
}

void widen(engine::Workspace& ws, const TableUpgrade& u)
{
    if (u.widen.isEmpty())
        return;
    const TableDef stored = ws.connection().tableDef(u.alias, u.target.name);
    const int i = stored.fieldIndex(u.widen);
    const int width = u.target.field(u.widen).width;
    // A stored width of 10 against a target of 15 is changed; 15 or 20 is left alone, so no text
    // can be cut.
    if (i >= 0 && stored.fields[i].type == engine::FieldType::Char && stored.fields[i].width < width)
        tools::changeWidth(ws, u.alias, stored.name, u.widen, width);
}

void makePrimaryKeys(engine::Workspace& ws, const TableUpgrade& u, QStringList* keyMessages)
{
    Connection& c = ws.connection();
    for (const TagDef& key : u.target.tags) {
        if (!key.primary)
            continue;
        const TableDef stored = c.tableDef(u.alias, u.target.name);
        if (!hasFields(stored, key))
            continue;
        bool made = false;
        // A primary key over the same fields counts as made even under another tag name, which
        // keeps a repeated run from building it again.
        for (const TagDef& t : stored.tags)
            made = made || (t.primary && sameFields(t.fields, key.fields));
        if (made)
            continue;
        // Only a key of one field is read through beforehand; a key over several goes straight to
        // addTag.
        if (key.fields.size() == 1) {
            if (auto stop = keyCheck(c, u.alias, stored.name, key.fields.first(), u.keyWord)) {
                keyMessages->append(*stop);
                continue;
            }
        }
        // A tag may already carry this name without being the wanted primary key. It is dropped
        // first to free the name.
        if (stored.tag(key.name))
            tools::dropTag(ws, u.alias, stored.name, key.name);
        tools::addTag(ws, u.alias, stored.name, key);
    }
}

void rebuildTags(engine::Workspace& ws, const TableUpgrade& u)
{
    for (const QString& name : u.rebuiltTags) {
        const TableDef stored = ws.connection().tableDef(u.alias, u.target.name);
        const TagDef* tag = u.target.tag(name);
        // A name in rebuiltTags must be a tag of the target. The throw comes before the drop and
        // rolls back the whole table.
        if (!tag)
            throw engine::EngineError(QStringLiteral("Tabela %1 nima indeksa %2.").arg(u.target.name, name));
        if (stored.tag(name))
            tools::dropTag(ws, u.alias, stored.name, name);
        tools::addTag(ws, u.alias, stored.name, *tag);
    }
}

// The forms' queries count on the present tags; a primary key waits for its key check.
void addMissingTags(engine::Workspace& ws, const TableUpgrade& u)
{
    for (const TagDef& tag : u.target.tags) {
        const TableDef stored = ws.connection().tableDef(u.alias, u.target.name);
        if (!tag.primary && !stored.tag(tag.name) && hasFields(stored, tag))
            tools::addTag(ws, u.alias, stored.name, tag);
    }
}

} // namespace

void upgradeTable(engine::Workspace& ws, const TableUpgrade& u, QStringList* keyMessages)
{
    Connection& c = ws.connection();
    // Collected apart from the caller's list, so a table that is rolled back reports no key
    // messages.
    QStringList messages;
    try {
        ws.atomically([&] {
            // Columns come first because keys and tags are built over them, and widening comes
            // before the keys so that they are built on the final width.
            addMissingFields(ws, u);
            widen(ws, u);
            makePrimaryKeys(ws, u, &messages);
            rebuildTags(ws, u);
            if (u.last)
                u.last(ws);
            // Comes after the table's own last step, so a tag which that step drops is made again
            // if the target defines it.
            addMissingTags(ws, u);
            return true;
        });
    } catch (...) {
        // The rolled-back steps left their structure in the connection's memory.
        c.clearStatementCache();
        c.forgetTableDef(u.alias, u.target.name);
        throw;
    }
    c.forgetTableDef(u.alias, u.target.name);
    keyMessages->append(messages);
}

QString failureMessage(const QString& table, const QString& error)
{
    // Both texts are filled in by one arg call, so a percent sign with a digit inside the error
    // text is not taken for a placeholder.
    return QStringLiteral("Nadgradnja tabele %1 ni uspela:\n%2\nTabela je ostala nespremenjena, nadgrajevanje je "
                          "ustavljeno.")
        .arg(table, error);
}

} // namespace gk::schema::upgrade
