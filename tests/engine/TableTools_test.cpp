/*
 * Exercises whole-table work (packing, zapping, reindexing, adding fields and tags, changing
 * widths) and the locks it needs, on a real database. The fixture sets up a new database and one
 * workspace for each test. The usual path is to fill four rows through a cursor, let that cursor
 * close, run a tool, then open another cursor to see what became of the rows, the tags and the
 * stored definition. Tests on locking open a second workspace, which stands for another window on
 * the same table.
 */
#include "engine/Error.h"
#include "engine/TableTools.h"
#include "TestDb.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// The values stand in the field order of TestDb::linesDef(), so a change to the fields there must
// be followed here. Only the number, the account and the text vary; the debit amount is derived
// from the number.
QList<Value> line(int zap, const char* kon, const char* tekst)
{
    return {Value::integer(zap), Value("N1"), Value(QDate(2026, 3, 1)), Value(kon), Decimal(zap * 100, 2),
            Decimal(0, 2),       Value(tekst), Value(false),            Value("")};
}

struct TableToolsTest : ::testing::Test {
    TestDb db;
    // Declared after db, so it is destroyed first: the workspace is gone before the database drops
    // its schemas and its folder.
    std::unique_ptr<Workspace> ws = db.workspace();

    void fill()
    {
        // The cursor closes when fill() returns and so leaves no hold on the table. Rows go in
        // with zap_st 1 to 4 and get the same record numbers, while by sif_kon the row with zap_st
        // 4 ("1000") comes first.
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow(line(1, "2200", "PRVA ŠŽČ"));
        c.appendRow(line(2, "1200", "DRUGA"));
        c.appendRow(line(3, "2200", "TRETJA"));
        c.appendRow(line(4, "1000", "ČETRTA"));
    }
};

} // namespace

TEST_F(TableToolsTest, PackRemovesMarkedRowsAndRenumbers)
{
    fill();
    {
        // The inner block closes this cursor before pack() takes the table.
        Cursor c(*ws, "GK", "PROMGK");
        c.gotoRecord(1);
        c.deleteRow();
        c.gotoRecord(3);
        c.deleteRow();
    }
    tabletools::pack(*ws, "GK", "PROMGK");
    Cursor c(*ws, "GK", "PROMGK", Use::Exclusive);
    // Rows 1 and 3 are gone, so the old rows 2 and 4 now answer to record numbers 1 and 2, in
    // their former order.
    EXPECT_EQ(c.recordCount(), 2);
    ASSERT_TRUE(c.gotoRecord(1));
    EXPECT_EQ(c.value("zap_st").toInteger(), 2);
    ASSERT_TRUE(c.gotoRecord(2));
    EXPECT_EQ(c.value("zap_st").toInteger(), 4);
    // Tags survive the rebuild, including the primary key.
    c.setOrder("sif_kon");
    EXPECT_TRUE(c.seek({Value("1000")}));
    // zap_st 2 is still in the table and its tag is unique, so a second row with it must be
    // refused.
    EXPECT_THROW(c.appendRow(line(2, "9", "")), DuplicateKeyError);
}

TEST_F(TableToolsTest, AddFieldGivesBlankValuesToOldRows)
{
    fill();
    tabletools::addField(*ws, "GK", "PROMGK", FieldDef::C("sif_sm", 4));
    tabletools::addField(*ws, "GK", "PROMGK", FieldDef::N("znesek", 19, 2));
    EXPECT_THROW(tabletools::addField(*ws, "GK", "PROMGK", FieldDef::C("sif_sm", 4)), EngineError);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.first());
    // A blank character field reads as spaces up to its full width, here four, not as an empty
    // string.
    EXPECT_EQ(c.text("sif_sm"), QStringLiteral("    "));
    EXPECT_EQ(c.number("znesek"), Decimal(0, 2));
    EXPECT_EQ(c.def().fields.last(), FieldDef::N("znesek", 19, 2));
}

TEST_F(TableToolsTest, AFieldNameMustBeAnIdentifier)
{
    // One name for each way to fail: empty, a leading digit or underscore, a space, a letter
    // outside ASCII, punctuation, a quote, and 34 characters. The list of good names below holds
    // one of 32 characters, which is accepted.
    for (const char* bad : {"", "1konto", "_del", "sif sm", "šifra", "konto-2", "a;DROP", "\"x\"",
                            "a234567890123456789012345678901234"}) {
        SCOPED_TRACE(bad);
        try {
            tabletools::addField(*ws, "GK", "PROMGK", FieldDef::C(QString::fromUtf8(bad), 4));
            ADD_FAILURE() << "accepted";
        } catch (const EngineError& e) {
            // The message is checked too, so that an EngineError raised for some other cause does
            // not pass for a refused name.
            EXPECT_TRUE(e.message().contains(QStringLiteral("neveljavno ime polja"))) << e.message().toStdString();
        }
    }
    for (const char* good : {"sif_sm", "Konto2", "a2345678901234567890123456789012"})
        EXPECT_NO_THROW(tabletools::addField(*ws, "GK", "PROMGK", FieldDef::C(QString::fromLatin1(good), 4))) << good;
    // Exactly the three good names were added; a bad one stored in spite of its error would raise
    // the count.
    EXPECT_EQ(ws->connection().tableDef("GK", "PROMGK").fields.size(), TestDb::linesDef().fields.size() + 3);
}

TEST_F(TableToolsTest, ChangeWidthPadsAndCutsByCharacters)
{
    fill();
    tabletools::changeWidth(*ws, "GK", "PROMGK", "tekst", 6);
    {
        Cursor c(*ws, "GK", "PROMGK");
        EXPECT_EQ(c.def().field("tekst").width, 6);
        ASSERT_TRUE(c.gotoRecord(1));
        // "PRVA ŠŽČ" has 8 characters and keeps its first 6. Counted in UTF-8 bytes the cut would
        // fall inside the Š, which takes two.
        EXPECT_EQ(c.text("tekst"), QStringLiteral("PRVA Š"));
        ASSERT_TRUE(c.gotoRecord(2));
        EXPECT_EQ(c.text("tekst"), QStringLiteral("DRUGA "));
        // A value set later is cut to the new width as well, not only the rows rewritten by the
        // change.
        c.setValue("tekst", "DOLGO BESEDILO");
        EXPECT_EQ(c.text("tekst"), QStringLiteral("DOLGO "));
    }
    tabletools::changeWidth(*ws, "GK", "PROMGK", "tekst", 12);
    Cursor c(*ws, "GK", "PROMGK");
    ASSERT_TRUE(c.gotoRecord(4));
    EXPECT_EQ(c.text("tekst"), QStringLiteral("ČETRTA      "));
    // debet is a numeric field, and changing its width this way is refused.
    EXPECT_THROW(tabletools::changeWidth(*ws, "GK", "PROMGK", "debet", 5), EngineError);
}

TEST_F(TableToolsTest, ZapEmptiesAndReindexKeepsOrder)
{
    fill();
    tabletools::reindex(*ws, "GK", "PROMGK");
    {
        Cursor c(*ws, "GK", "PROMGK");
        c.setOrder("sif_kon");
        ASSERT_TRUE(c.first());
        EXPECT_EQ(c.value("zap_st").toInteger(), 4);
    }
    tabletools::zap(*ws, "GK", "PROMGK");
    Cursor c(*ws, "GK", "PROMGK");
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.recordCount(), 0);
    c.appendRow(line(1, "1", ""));
    // Record numbers start again from 1 after a zap instead of going on from 5.
    EXPECT_EQ(c.recno(), 1);
}

// A tag that carries the deletion mark is read back so from the storage (the mark is no
// field of it), and every tool that makes the indexes anew makes it so again.
TEST_F(TableToolsTest, ATagWithTheDeletionMarkKeepsItThroughTheTools)
{
    fill();
    tabletools::addTag(*ws, "GK", "PROMGK", {"zivi", {"sif_kon", "debet"}, false, {}, true});
    const auto keepsMark = [&] {
        // Without this, tableDef() could answer from a remembered definition and the check would
        // say nothing about the storage.
        ws->connection().forgetTableDefs();
        const TableDef def = ws->connection().tableDef("GK", "PROMGK");
        const TagDef* marked = def.tag("zivi");
        const TagDef* plain = def.tag("sif_kon");
        // The plain tag is checked as well, so that reading every tag back as marked would also
        // fail.
        return marked && plain && !plain->withDeletionMark && marked->fields == QStringList{"sif_kon", "debet"}
               && marked->withDeletionMark;
    };
    EXPECT_TRUE(keepsMark());
    tabletools::reindex(*ws, "GK", "PROMGK");
    EXPECT_TRUE(keepsMark()) << "reindex";
    tabletools::changeWidth(*ws, "GK", "PROMGK", "tekst", 12);
    EXPECT_TRUE(keepsMark()) << "change of width";
    {
        // Gives pack() a marked row to remove.
        Cursor c(*ws, "GK", "PROMGK");
        c.gotoRecord(2);
        c.deleteRow();
    }
    tabletools::pack(*ws, "GK", "PROMGK");
    EXPECT_TRUE(keepsMark()) << "pack";
}

TEST_F(TableToolsTest, ExclusiveUseShutsOutOtherWindows)
{
    auto second = db.workspace("Kontni plan");
    // Stays open to the end of the test, so the exclusive open below meets a table in use.
    Cursor shared(*second, "GK", "PROMGK");
    try {
        Cursor exclusive(*ws, "GK", "PROMGK", Use::Exclusive);
        FAIL() << "exclusive use granted while another window has the table";
    } catch (const LockError& e) {
        // The error names the workspace that holds the table, so a user can tell which window to
        // close.
        EXPECT_TRUE(e.message().contains("Kontni plan")) << e.what();
    }
}

TEST_F(TableToolsTest, WholeTableWorkWaitsForNoOtherWindow)
{
    fill();
    auto second = db.workspace("Knjiženje");
    {
        Cursor open(*second, "GK", "PROMGK");
        EXPECT_THROW(tabletools::pack(*ws, "GK", "PROMGK"), LockError);
        EXPECT_THROW(tabletools::zap(*ws, "GK", "PROMGK"), LockError);
        // Neither refused call may have removed a row before it gave up.
        EXPECT_EQ(open.count(), 4);
    }
    // Held exclusively by the caller itself, the work goes ahead.
    Cursor mine(*ws, "GK", "PROMGK", Use::Exclusive);
    tabletools::zap(*ws, "GK", "PROMGK");
    // The cursor opened before the zap sees the emptied table without being reopened.
    EXPECT_EQ(mine.count(), 0);
}

TEST_F(TableToolsTest, FlagsDeclaredTrueStartTrueInNewAndOldRows)
{
    fill();
    tabletools::addField(*ws, "GK", "PROMGK", FieldDef::L("prenos_ce", true));
    Cursor c(*ws, "GK", "PROMGK");
    EXPECT_TRUE(c.def().field("prenos_ce").defaultTrue); // read back from the stored schema
    ASSERT_TRUE(c.first());
    EXPECT_TRUE(c.flag("prenos_ce"));
    c.append();
    EXPECT_TRUE(c.flag("prenos_ce"));
    // zaprta is declared without a default, so in the same appended row it starts false.
    EXPECT_FALSE(c.flag("zaprta"));
}

TEST_F(TableToolsTest, ADamagedStoredDateIsRefusedNotEmptied)
{
    fill();
    // Written by plain SQL, past the engine's own field handling, because the value has month 13
    // and day 45 and is no date.
    ws->connection().exec(QStringLiteral("UPDATE %1 SET \"datum_nal\" = '2026-13-45' WHERE \"_recno\" = 2")
                              .arg(ws->connection().qualified("GK", "PROMGK")));
    Cursor c(*ws, "GK", "PROMGK");
    EXPECT_THROW(c.gotoRecord(2), EngineError);
}
