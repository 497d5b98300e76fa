/*
 * Builds a partner table whose tags lack name order, reopens the file and checks that
 * bringNameOrders() gives the name tags Slovenian order, keeps the rows and leaves the key tag
 * alone.
 */
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/NameOrder.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace gk::engine;
using namespace gk::schema;

// A code-list file of an older version, its name tags in byte order, is brought to Slovenian
// order on opening, rows and all, and only once.
TEST(NameOrderUpgrade, anOlderCodeListFileGetsItsNameOrders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SIFRANTI.db");
    TableDef old = tableOf(Database::Sifranti, "PART");
    for (TagDef& t : old.tags)
        t.byName.clear();
    {
        // This scope closes the first workspace, so the upgrade below meets the file as one opened
        // anew.
        Workspace ws;
        ws.attach(path, "SIFRANTI", OpenMode::Create);
        createTable(ws.connection(), "SIFRANTI", old);
        Cursor part(ws, "SIFRANTI", "PART");
        int code = 0;
        // In UTF-8 byte order the names with Č, Š and Ž in front would all follow SONČEK; in
        // Slovenian order ČEBELARSTVO comes between CVET and DOM, so the two orders cannot be
        // confused.
        for (const char* name : {"ŽAGA", "SONČEK", "ČEBELARSTVO", "DOM", "CVET", "ŠOLA"}) {
            QList<Value> row = blankRow(old);
            row[old.fieldIndex("sif_pp")] = QString::number(++code);
            row[old.fieldIndex("naz_pp")] = QString::fromUtf8(name);
            part.appendRow(row);
        }
    }
    Workspace ws;
    ws.attach(path, "SIFRANTI");
    // The result is 1 although three tags change; the second call at the end returns 0, as nothing
    // is left to do.
    EXPECT_EQ(bringNameOrders(ws, Database::Sifranti), 1);
    const TableDef stored = ws.connection().tableDef("SIFRANTI", "PART");
    for (const char* tag : {"naz_pp", "nas_pp", "kraj_pp"}) {
        ASSERT_TRUE(stored.tag(tag)) << tag;
        EXPECT_TRUE(stored.tag(tag)->isByName(tag)) << tag;
    }
    EXPECT_FALSE(stored.tag("sif_pp")->isByName("sif_pp"));
    EXPECT_TRUE(stored.tag("sif_pp")->primary);
    Cursor part(ws, "SIFRANTI", "PART");
    part.setOrder("naz_pp");
    QStringList names;
    for (bool on = part.first(); on; on = part.next())
        names << part.text("naz_pp").trimmed();
    EXPECT_EQ(names, (QStringList{"CVET", "ČEBELARSTVO", "DOM", "SONČEK", "ŠOLA", "ŽAGA"}));
    EXPECT_EQ(bringNameOrders(ws, Database::Sifranti), 0);
}
