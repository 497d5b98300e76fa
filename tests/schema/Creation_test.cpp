/*
 * Creates the installation's databases afresh and reads them back, checking tables, fields, tags,
 * defaults, key rules and the refusal to overwrite a file. Each test gets its own Installation
 * from the fixture, so rows added in one test never reach another. Structure is read through
 * Connection::tableDef() and tables(), rows through a Cursor on inst.ws. The tests for free tables
 * work beside the three attached databases, in files of their own in the same temporary folder.
 */
#include "Installation.h"

#include "engine/Error.h"
#include "schema/Create.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <functional>

using namespace gk::engine;
using namespace gk::schema;
using gk::test::Installation;

namespace {

struct CreationTest : ::testing::Test {
    Installation inst;
};

// Sorted because the names are compared with Connection::tables() as whole lists, where a
// different order alone would fail the test.
QStringList namesOf(const QList<TableDef>& defs)
{
    QStringList names;
    for (const TableDef& d : defs)
        names << d.name;
    names.sort();
    return names;
}

} // namespace

// Compares every table of the three databases with the definition it was made from, in both
// directions: a table too many or too few shows in the name lists, a changed field or tag in the
// stored definition. The nested traces name the database and table of a mismatch.
TEST_F(CreationTest, EveryTableReadsBackAsDefined)
{
    for (Database db : {Database::Gk, Database::Sifranti, Database::Kpi}) {
        const QString alias = databaseName(db);
        SCOPED_TRACE(alias.toStdString());
        EXPECT_EQ(inst.connection().tables(alias), namesOf(tablesOf(db)));
        for (const TableDef& def : tablesOf(db)) {
            SCOPED_TRACE(def.name.toStdString());
            const TableDef stored = inst.connection().tableDef(alias, def.name);
            EXPECT_EQ(stored.fields, def.fields);
            EXPECT_EQ(stored.tags, def.tags);
        }
    }
}

// One field and the notation it must read back with: the type letter, then width and decimals
// where the type has them, as in N(19,2).
struct FieldCase {
    const char* alias;
    const char* table;
    const char* field;
    const char* notation;
};

// The expected notations are written out here and not taken from tablesOf(), so a width changed by
// mistake in the definitions fails this test, while the comparison of file and definition would
// still pass.
TEST_F(CreationTest, RepresentativeFieldsHaveTheirTypeAndWidth)
{
    const FieldCase cases[] = {
        {"GK", "PROM", "veznidok", "N(10)"},
        {"GK", "PROMGK", "debet", "N(19,2)"},
        {"GK", "PROMGK", "sif_sm", "C(4)"},
        {"GK", "PROMSA", "zaprta", "L"},
        {"GK", "PROMSA", "datum_val", "D"},
        {"GK", "SIKOPLBS", "naz_bs", "C(70)"},
        {"GK", "OBREVNOS", "zap_st", "N(5)"},
        {"GK", "OBREVNOS", "tekst", "C(50)"},
        {"SIFRANTI", "KOPL", "sif_kon", "C(10)"},
        {"SIFRANTI", "KOPL", "prenos_preu", "L"},
        {"SIFRANTI", "PART", "davcna_st", "C(20)"},
        {"SIFRANTI", "PART", "opombe_pp", "M"},
        // Holds a libsodium Argon2id hash string (crypto_pwhash_STRBYTES = 128).
        {"SIFRANTI", "UPOR", "ges_up", "C(128)"},
        {"SIFRANTI", "OBRE", "realna", "N(9,3)"},
        {"SIFRANTI", "ARTI", "slika_arv", "C(250)"},
        {"SIFRANTI", "ARTI", "sta_nab", "N(19,3)"},
        {"SIFRANTI", "GRUP", "popust_gr", "N(5,2)"},
        {"KPI", "KNJIGAPR", "sif_ob", "C(2)"},
        {"KPI", "KNJIGAPR", "promet_u19", "N(19,2)"},
        {"KPI", "KNJIGAIR", "opombe", "M"},
        {"KPI", "KNJIGAPREU", "sif_ob", "C(4)"},
        {"KPI", "KNJIGAUV", "izpisan", "L"},
        {"KPI", "OBDO", "naz_ob", "C(30)"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const TableDef def = inst.connection().tableDef(c.alias, c.table);
        // A missing field has a negative index. The assertion ends the test there, before field()
        // is asked for a name the table lacks.
        ASSERT_GE(def.fieldIndex(c.field), 0);
        EXPECT_EQ(def.field(c.field).notation(), QLatin1String(c.notation));
    }
}

TEST_F(CreationTest, PromsaBeginsWithThePostingLineFields)
{
    const TableDef promgk = inst.connection().tableDef("GK", "PROMGK");
    const TableDef promsa = inst.connection().tableDef("GK", "PROMSA");
    // The sizes must fit before the lists are cut: with n posting line fields, mid(0, n) is the
    // shared beginning and mid(n) the five fields of PROMSA's own.
    ASSERT_EQ(promsa.fields.size(), promgk.fields.size() + 5);
    EXPECT_EQ(promsa.fields.mid(0, promgk.fields.size()), promgk.fields);
    QStringList own;
    for (const FieldDef& f : promsa.fields.mid(promgk.fields.size()))
        own << f.name;
    EXPECT_EQ(own, (QStringList{"sif_pp", "veznidok", "datum_dur", "datum_val", "zaprta"}));
}

TEST_F(CreationTest, PromHoldsExactlyOneBlankRow)
{
    Cursor prom(*inst.ws, "GK", "PROM");
    EXPECT_EQ(prom.count(), 1);
    EXPECT_EQ(prom.recordCount(), 1);
    ASSERT_TRUE(prom.first());
    // text() gives the field in its full width, so a blank value is ten spaces and not an empty
    // string.
    EXPECT_EQ(prom.text("sif_nal"), QString(10, u' '));
    EXPECT_TRUE(prom.number("salddebet").isZero());
    EXPECT_FALSE(prom.date("datum_nal").isValid());
}

// A key to store twice and a different one for the same field; other stays empty where only equal
// keys are tried.
struct KeyCase {
    const char* alias;
    const char* table;
    const char* field;
    Value key;
    Value other;
};

// The first row of each case is added already marked as deleted, so the second clashes with a row
// that is no longer visible. A deleted row keeps its key taken.
TEST_F(CreationTest, PrimaryKeysRefuseADuplicateEvenOfADeletedRow)
{
    const KeyCase cases[] = {
        {"SIFRANTI", "KOPL", "sif_kon", Value("1000"), Value("1001")},
        {"SIFRANTI", "PART", "sif_pp", Value("7"), Value("8")},
        {"SIFRANTI", "STM", "sif_sm", Value("S1"), Value("S2")},
        {"SIFRANTI", "VALU", "sif_va", Value("30"), Value("60")},
        {"SIFRANTI", "UPOR", "sif_up", Value("ANA"), Value("BOR")},
        {"SIFRANTI", "ARTI", "sif_ar", Value("3830001"), Value("3830002")},
        {"SIFRANTI", "DAVK", "sif_da", Value("D1"), Value("D2")},
        {"SIFRANTI", "GRUP", "sif_gr", Value("G1"), Value("G2")},
        {"SIFRANTI", "DEEN", "sif_de", Value("KOS"), Value("KG")},
        {"GK", "SIKOPL", "sif_sikon", Value("100"), Value("101")},
        {"KPI", "KNJIGAPREU", "zap_st", Value::integer(1), Value::integer(2)},
        {"KPI", "KNJIGAIREU", "zap_st", Value::integer(1), Value::integer(2)},
        {"KPI", "KNJIGAUV", "zap_st", Value::integer(1), Value::integer(2)},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        inst.add(c.alias, c.table, {{c.field, c.key}}, /*deleted=*/true);
        EXPECT_THROW(inst.add(c.alias, c.table, {{c.field, c.key}}), DuplicateKeyError);
        // Differs from the refused row only in the key, which shows that the key caused the
        // refusal and not the blank fields both rows share.
        EXPECT_NO_THROW(inst.add(c.alias, c.table, {{c.field, c.other}}));
    }
}

// The counterpart for tags that are not primary: the same key goes in twice, both rows undeleted.
TEST_F(CreationTest, PlainTagsAllowEqualKeys)
{
    const KeyCase cases[] = {
        {"GK", "PROMGK", "sif_kon", Value("1000"), {}},
        {"GK", "PROMSA", "zap_st", Value::integer(1), {}},
        {"SIFRANTI", "OBRE", "datum_obr", Value(QDate(2026, 1, 1)), {}},
        {"KPI", "KNJIGAIR", "zap_st", Value::integer(1), {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        inst.add(c.alias, c.table, {{c.field, c.key}});
        EXPECT_NO_THROW(inst.add(c.alias, c.table, {{c.field, c.key}}));
    }
}

TEST_F(CreationTest, NewRowsStartWithTheFieldDefaults)
{
    // Only the key is given, so the other fields show what engine::blankRow() puts in them for
    // Installation::add().
    inst.add("SIFRANTI", "ARTI", {{"sif_ar", Value("1")}});
    inst.add("SIFRANTI", "GRUP", {{"sif_gr", Value("G1")}});
    Cursor arti(*inst.ws, "SIFRANTI", "ARTI");
    Cursor grup(*inst.ws, "SIFRANTI", "GRUP");
    ASSERT_TRUE(arti.first());
    ASSERT_TRUE(grup.first());
    EXPECT_TRUE(arti.flag("prenos_ce"));
    EXPECT_FALSE(arti.flag("vnos_teze"));
    EXPECT_FALSE(arti.flag("akcija_ar"));
    EXPECT_TRUE(grup.flag("wzaloga_ar"));
    EXPECT_FALSE(grup.flag("web_gr"));
    EXPECT_TRUE(grup.number("popust_gr").isZero());
}

TEST_F(CreationTest, AnExistingFileIsRefusedAndKept)
{
    const QString gk = databaseFile(inst.ledger, Database::Gk);
    // A row of its own marks the file: if either call below replaced or emptied the database, this
    // row would be gone.
    inst.add("GK", "OBDO", {{"sif_ob", Value("01")}});
    EXPECT_THROW(createDatabase(Database::Gk, gk), EngineError);
    EXPECT_THROW(createPoda(gk), EngineError);
    Cursor obdo(*inst.ws, "GK", "OBDO");
    EXPECT_EQ(obdo.count(), 1);
    EXPECT_EQ(Cursor(*inst.ws, "GK", "PROM").count(), 1);
}

// The name serves as file name, alias and table name at once; create makes the file and def gives
// the structure to expect in it.
struct FreeCase {
    const char* name;
    std::function<void(const QString&)> create;
    std::function<TableDef()> def;
};

TEST_F(CreationTest, FreeTablesAreFilesOfOneEmptyTable)
{
    const FreeCase cases[] = {
        {"PODA", createPoda, podaTable},
        {"gkres", createGkres, gkresTable},
        {"OBRESTI", createObresti, obrestiTable},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = databaseFile(inst.dir.path(), c.name);
        c.create(path);
        // A new workspace for each case, closed at the end of the round, so just one free table is
        // attached at a time.
        Workspace ws(QStringLiteral("free"));
        ws.attach(path, c.name);
        EXPECT_EQ(ws.connection().tables(c.name), QStringList{c.name});
        const TableDef stored = ws.connection().tableDef(c.name, c.name);
        EXPECT_EQ(stored.fields, c.def().fields);
        EXPECT_EQ(stored.tags, c.def().tags);
        EXPECT_EQ(Cursor(ws, c.name, c.name).count(), 0);
    }
}

TEST_F(CreationTest, AFailedCreationLeavesNoFile)
{
    const QString path = databaseFile(inst.dir.path(), "BROKEN");
    // The tag is built on a field the table does not have, so creation fails on the tag even
    // though the field list itself is sound. The file begun for it must be gone afterwards.
    const TableDef broken{"BROKEN", {FieldDef::C("sif", 4)}, {{"nic", {"missing"}, false}}};
    EXPECT_THROW(createFreeTable(broken, path), EngineError);
    EXPECT_FALSE(QFileInfo::exists(path));
}
