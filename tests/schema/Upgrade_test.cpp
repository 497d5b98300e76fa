/*
 * Runs the schema upgrades on data files cut down to an older shape and reads the files back with
 * plain SQL to see what changed. A test builds its files in its own OlderFolders, adds rows, calls
 * the upgrade functions and then compares fields, tags, rows or the whole file state. An upgrade
 * answers with a report of two separate parts: a failure, which stops the work, and key messages,
 * which tell that a primary key was not made while the rest went on. The last tests cover what is
 * left behind when an upgrade stops midway and the views made for other modules.
 */
#include "../engine/TestServer.h"
#include "OlderStructure.h"

#include "engine/Connection.h"
#include "engine/Decimal.h"
#include "engine/TableLock.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"
#include "schema/Upgrade.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFileInfo>
#include <algorithm>

using namespace gk;
using namespace gk::engine;
using namespace gk::schema;
using namespace gk::test;

namespace {

// Aliases the files are attached under while a test fills them. The files with PODA and OBRESTI
// have their alias spelled out where they are made.
const QString Sif = QStringLiteral("SIFRANTI");
const QString Gk = QStringLiteral("GK");
const QString Kpi = QStringLiteral("KPI");

// Decodes as UTF-8, so that literals such as "Žaga" and "Čebelarstvo" reach the tables with their
// letters whole.
QString S(const char* s) { return QString::fromUtf8(s); }

// Both parts are checked because a report with key messages still counts as ok(): a test that
// looked at the failure alone would miss a key that was not made.
void expectClean(const UpgradeReport& r)
{
    EXPECT_FALSE(r.failure.has_value()) << r.failure.value_or(QString()).toStdString();
    EXPECT_TRUE(r.keyMessages.isEmpty()) << r.keyMessages.join(u'\n').toStdString();
}

// PODA of an old version: no nacin_pro, verzija_gk and the later columns, a narrow tax number.
TableDef olderPoda()
{
    // The width 12 still holds the ten characters of "SI12345678", so the row can be stored before
    // the upgrade widens the column to 20.
    return narrower(without(podaTable(), {S("nacin_pro"), S("verzija_gk"), S("sodisce"), S("fakt_kon4")}),
                    S("davcna_st"), 12);
}

TEST(Upgrade, SettingsTableGetsItsColumnsWithNacinProOneAndTheTaxNumberWidened)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    makeFile(f.poda(), S("PODA"), {olderPoda()});
    addRow(f.poda(), S("PODA"), S("PODA"), {{"naz_po", S("Žaga d.o.o.")}, {"davcna_st", S("SI12345678")}});
    expectClean(upgradeSettingsTable(f.poda()));
    QStringList expected;
    // Built from today's definition in the "name notation" form that fieldsOf gives, so a column
    // added to PODA later is expected here without a change to the test.
    for (const FieldDef& d : podaTable().fields)
        expected << d.name + u' ' + d.notation();
    QStringList got = fieldsOf(f.poda(), S("PODA"));
    // Sorted on both sides because columns added by an upgrade need not stand where today's
    // definition has them; names, types and widths must agree, the order may differ.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // Character columns come back padded to their width: 11 characters and 19 spaces make 30 for
    // naz_po, 10 and 10 make 20 for davcna_st. The row was there before nacin_pro, which must
    // still read 1 in it.
    EXPECT_EQ(fileRows(f.poda(), S("SELECT nacin_pro, naz_po, davcna_st FROM PODA")),
              (QList<QStringList>{{S("1"), S("Žaga d.o.o.") + QString(19, u' '), S("SI12345678") + QString(10, u' ')}}));
}

TEST(Upgrade, SettingsTableThatHasNacinProKeepsItsValue)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    // Only verzija_gk is taken away, so the upgrade has a column to add while nacin_pro is already
    // there.
    makeFile(f.poda(), S("PODA"), {without(podaTable(), {S("verzija_gk")})});
    // The value 3 differs from the 1 that a newly added nacin_pro gets, so an upgrade that set the
    // column again would show.
    addRow(f.poda(), S("PODA"), S("PODA"), {{"nacin_pro", Value::integer(3)}});
    expectClean(upgradeSettingsTable(f.poda()));
    EXPECT_EQ(fileRows(f.poda(), S("SELECT nacin_pro, verzija_gk FROM PODA")),
              (QList<QStringList>{{S("3"), QString(15, u' ')}}));
}

TEST(Upgrade, TaxNumberWiderThanTodaysIsNotCut)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    // Here narrower() sets a width above today's 20.
    makeFile(f.poda(), S("PODA"), {narrower(podaTable(), S("davcna_st"), 25)});
    // Exactly 25 characters, which fill the column: the value comes back without padding, and a
    // cut to 20 would lose the final "56 78".
    addRow(f.poda(), S("PODA"), S("PODA"), {{"davcna_st", S("SI 1234 5678 9012 3456 78")}});
    expectClean(upgradeSettingsTable(f.poda()));
    EXPECT_EQ(fileRows(f.poda(), S("SELECT davcna_st FROM PODA")),
              (QList<QStringList>{{S("SI 1234 5678 9012 3456 78")}}));
}

TEST(Upgrade, SecondRunOfEachUpgradeChangesNothing)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    makeFile(f.poda(), S("PODA"), {olderPoda()});
    addRow(f.poda(), S("PODA"), S("PODA"), {{"naz_po", S("Firma")}});
    // The tables are out of date in different ways: some lack columns and primary keys, KOPL lacks
    // just the key, and DAVK is already as today, so the second run is tried on each of these
    // starting points.
    makeFile(f.sifranti(), Sif,
             {noPrimaryKeys(without(tableOf(Database::Sifranti, S("PART")), {S("naz1_pp"), S("tip_pp")})),
              noPrimaryKeys(without(tableOf(Database::Sifranti, S("ARTI")), {S("prenos_ce"), S("barva_ar_b")})),
              noPrimaryKeys(without(tableOf(Database::Sifranti, S("GRUP")), {S("web_gr"), S("wzaloga_ar")})),
              tableOf(Database::Sifranti, S("DAVK")), noPrimaryKeys(tableOf(Database::Sifranti, S("KOPL")))});
    addRow(f.sifranti(), Sif, S("PART"), {{"sif_pp", S("100")}, {"naz_pp", S("Čebelarstvo")}});
    addRow(f.sifranti(), Sif, S("ARTI"), {{"sif_ar", S("A1")}, {"sif_gr", S("01")}});
    makeFile(f.gk(), Gk,
             {tableOf(Database::Gk, S("PROM")), without(promgkTable(), {S("sif_sm")}),
              tableOf(Database::Gk, S("PROMSA")), noPrimaryKeys(tableOf(Database::Gk, S("SIKOPL")))});
    // Made with no tags at all and two fields short. None of the upgrade calls below is given this
    // file's path, yet its state is compared like that of the others.
    makeFile(f.obresti(), S("OBRESTI"), {withTags(without(obrestiTable(), {S("znes_rea"), S("znes_rev")}), {})});
    // Decimal(1234, 2) is 12.34. The query further down reads it back as "1234", the amount in
    // hundredths.
    addRow(f.gk(), Gk, S("PROMGK"), {{"sif_nal", S("N1")}, {"debet", Decimal(1234, 2)}});
    makeFile(f.kpi(), Kpi,
             {without(tableOf(Database::Kpi, S("KNJIGAIR")), {S("izpisan"), S("davcna_st")}),
              without(tableOf(Database::Kpi, S("KNJIGAPR")), {S("promet_u19")})});

    const auto runAll = [&] {
        expectClean(upgradeSettingsTable(f.poda()));
        expectClean(upgradeCodeLists(f.sifranti()));
        expectClean(upgradeLedger(f.gk(), f.sifranti()));
        expectClean(upgradeVatBooks(f.ledger));
    };
    runAll();
    // Taken after the first run, not before it: the first run is meant to change the files, and
    // its result is what the second must leave alone.
    const QStringList after[] = {fileState(f.poda()), fileState(f.sifranti()), fileState(f.gk()), fileState(f.obresti()),
                                 fileState(f.kpi())};
    // The state compared covers the catalogue and the stored order of rows, so a table rebuilt
    // with the same content but another row order would fail too.
    runAll();
    EXPECT_EQ(fileState(f.poda()), after[0]);
    EXPECT_EQ(fileState(f.sifranti()), after[1]);
    EXPECT_EQ(fileState(f.gk()), after[2]);
    EXPECT_EQ(fileState(f.obresti()), after[3]);
    EXPECT_EQ(fileState(f.kpi()), after[4]);

    // Without the checks from here on, upgrades that did nothing would pass the comparison above.
    // These show that the first run did make the key and add the columns.
    EXPECT_TRUE(tagsOf(f.sifranti(), S("PART")).contains(S("*sif_pp")));
    // The added column stands last in stored order, after the fields the table already had.
    EXPECT_EQ(fieldsOf(f.gk(), S("PROMGK")).constLast(), S("sif_sm C(4)"));
    // The old row keeps its values, "N1" padded to 10, and the new C(4) column reads as four
    // spaces.
    EXPECT_EQ(fileRows(f.gk(), S("SELECT sif_nal, debet, sif_sm FROM PROMGK")),
              (QList<QStringList>{{S("N1") + QString(8, u' '), S("1234"), S("    ")}}));
    // An article that was there before prenos_ce takes the flag's initial value, as a new one would.
    EXPECT_EQ(fileRows(f.sifranti(), S("SELECT prenos_ce FROM ARTI")), (QList<QStringList>{{S("1")}}));
}

// One set of codes stored in a table that has lost its primary key, with the message the upgrade
// must give for it.
struct KeyCase {
    const char* name;
    const char* table;
    QList<QPair<QString, bool>> keys; // code, marked deleted
    const char* message;              // empty: the key is made
};

// The table's name comes with the case, so the same test body serves PART, ARTI and KOPL.
class KeyCheck : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCheck, StopsAtTheFirstFaultOrMakesTheKey)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    const KeyCase& k = GetParam();
    const QString table = S(k.table);
    // Relies on the definition listing the primary key as its first tag, with the code as that
    // tag's first field. A definition with another tag in front would make the test fill and check
    // the wrong column.
    const QString field = tableOf(Database::Sifranti, table).tags.first().fields.first(); // its primary key
    OlderFolders f;
    makeFile(f.sifranti(), Sif, {noPrimaryKeys(tableOf(Database::Sifranti, table))});
    // Kept in a variable because addRow takes a bare const char*: the bytes must stay alive for as
    // long as the pointer is used in the loop.
    const QByteArray fieldName = field.toLatin1();
    for (const auto& [code, deleted] : k.keys)
        addRow(f.sifranti(), Sif, table, {{fieldName.constData(), code}}, deleted);
    const UpgradeReport r = upgradeCodeLists(f.sifranti());
    // Faulty codes are no failure of the upgrade; they are told in keyMessages alone.
    EXPECT_FALSE(r.failure.has_value());
    // tagsOf marks a primary key with a leading asterisk, so "*sif_pp" is the key and "sif_pp" the
    // plain tag.
    const bool keyMade = tagsOf(f.sifranti(), table).contains(u'*' + field);
    if (QByteArray(k.message).isEmpty()) {
        EXPECT_TRUE(r.keyMessages.isEmpty());
        EXPECT_TRUE(keyMade);
    } else {
        // The whole list is compared, so a second message for the same table would fail the case
        // as well.
        EXPECT_EQ(r.keyMessages, QStringList{S(k.message)});
        EXPECT_FALSE(keyMade);
        EXPECT_TRUE(tagsOf(f.sifranti(), table).contains(field)); // the plain tag is left as it was
    }
    // The count has no condition on the deletion mark, so rows marked deleted are in it:
    // CleanCodes stores three and must still have three. The upgrade may not drop rows to get its
    // key.
    EXPECT_EQ(fileRows(f.sifranti(), QStringLiteral("SELECT count(*) FROM %1").arg(table))[0][0].toInt(), k.keys.size());
}

// Faults are met in the order of the codes, not of the rows. Codes stored as 200, empty, 100 are
// read as empty, 100, 200, so the message names 100, the code after the empty one. Two empty codes
// are told as a duplicate, and the message then ends in the empty code. A row marked deleted takes
// part like any other: 300 deleted and 300 live are a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Upgrade, KeyCheck,
    ::testing::Values(
        KeyCase{"EmptySmallestThenAnother", "PART", {{S("200"), false}, {S(""), false}, {S("100"), false}},
                "Ponovno izvedi nadgrajevanje. Prazen vnos PP pri 100"},
        KeyCase{"Duplicate", "PART", {{S("300"), false}, {S("100"), false}, {S("300"), false}},
                "Ponovno izvedi nadgrajevanje. Dvojni vnos PP pri 300"},
        KeyCase{"DuplicateOfARowMarkedDeleted", "PART", {{S("300"), true}, {S("300"), false}},
                "Ponovno izvedi nadgrajevanje. Dvojni vnos PP pri 300"},
        KeyCase{"TwoEmptyCodes", "PART", {{S(""), false}, {S(""), false}, {S("1"), false}},
                "Ponovno izvedi nadgrajevanje. Dvojni vnos PP pri "},
        KeyCase{"CleanCodes", "PART", {{S("2"), false}, {S("10"), false}, {S("1"), true}}, ""},
        KeyCase{"ArticleEmpty", "ARTI", {{S(""), false}, {S("Č5"), false}},
                "Ponovno izvedi nadgrajevanje. Prazen vnos artikla pri Č5"},
        KeyCase{"ArticleDuplicate", "ARTI", {{S("X"), false}, {S("X"), false}},
                "Ponovno izvedi nadgrajevanje. Dvojni vnos artikla pri X"},
        // The other code lists are checked too, so that a duplicate stops only their key.
        KeyCase{"AccountDuplicate", "KOPL", {{S("1200"), false}, {S("1200"), false}},
                "Ponovno izvedi nadgrajevanje. Dvojni vnos v tabeli KOPL pri 1200"}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST(Upgrade, KeyCheckStopOnPartLetsTheOtherCodeListsGoOn)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    makeFile(f.sifranti(), Sif,
             {noPrimaryKeys(tableOf(Database::Sifranti, S("PART"))), noPrimaryKeys(tableOf(Database::Sifranti, S("KOPL")))});
    // The same code is stored twice to make PART's key impossible, while KOPL stays empty and so
    // has nothing against its key.
    addRow(f.sifranti(), Sif, S("PART"), {{"sif_pp", S("1")}});
    addRow(f.sifranti(), Sif, S("PART"), {{"sif_pp", S("1")}});
    const UpgradeReport r = upgradeCodeLists(f.sifranti());
    // ok() holds although there is a key message, so a caller that wants to know whether the keys
    // were made has to read keyMessages too.
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.keyMessages.size(), 1);
    EXPECT_TRUE(tagsOf(f.sifranti(), S("KOPL")).contains(S("*sif_kon")));
}

// The tags KNJIGAIR starts with in place of today's, and the list it must have after the upgrade.
struct TagCase {
    const char* name;
    QList<TagDef> tags;
    QStringList expected;
};

// Each case runs on a KPI file of its own, so the tags of one case cannot reach the next.
class KnjigairTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(KnjigairTags, SifDokGoesOnlyWhenTwoTagsRemain)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    // KNJIGAPR is made as it is today, so that the tags of KNJIGAIR are the point of difference
    // between the cases.
    makeFile(f.kpi(), Kpi,
             {withTags(tableOf(Database::Kpi, S("KNJIGAIR")), GetParam().tags), tableOf(Database::Kpi, S("KNJIGAPR"))});
    expectClean(upgradeVatBooks(f.ledger));
    // The order counts in this comparison. With three tags at the start, naz_pp is expected ahead
    // of zap_st although it was given after it.
    EXPECT_EQ(tagsOf(f.kpi(), S("KNJIGAIR")), GetParam().expected);
}

// With sif_dok and zap_st alone, sif_dok goes and datum_dob is added, which leaves two. With
// naz_pp beside them sif_dok stays, and datum_dob makes four.
INSTANTIATE_TEST_SUITE_P(
    Upgrade, KnjigairTags,
    ::testing::Values(
        // The tag the VAT return selects by is made after the rule, as every missing tag is.
        TagCase{"TwoTags", {{S("sif_dok"), {S("sif_dok")}}, {S("zap_st"), {S("zap_st")}}}, {S("zap_st"), S("datum_dob")}},
        TagCase{"ThreeTags",
                {{S("sif_dok"), {S("sif_dok")}}, {S("zap_st"), {S("zap_st")}}, {S("naz_pp"), {S("naz_pp")}}},
                {S("sif_dok"), S("naz_pp"), S("zap_st"), S("datum_dob")}}),
    [](const ::testing::TestParamInfo<TagCase>& i) { return std::string(i.param.name); });

TEST(Upgrade, MissingTablesOfTheLedgerAndTheVatBooksAreMadeEmpty)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    makeFile(f.sifranti(), Sif, sifrantiTables());
    // The tables checked below are left out here, and no file for OBRESTI is made.
    makeFile(f.gk(), Gk,
             {tableOf(Database::Gk, S("PROM")), promgkTable(), tableOf(Database::Gk, S("PROMSA")),
              tableOf(Database::Gk, S("SIKOPL"))});
    makeFile(f.kpi(), Kpi, {tableOf(Database::Kpi, S("KNJIGAIR")), tableOf(Database::Kpi, S("KNJIGAPR"))});
    expectClean(upgradeLedger(f.gk(), f.sifranti()));
    expectClean(upgradeVatBooks(f.ledger));
    // A count of 0 proves two things, that the table exists and that it is empty; on a missing
    // table the query itself could not run.
    for (const char* t : {"SIKOPLBS", "SIKOPLBU", "OBREVNOS"})
        EXPECT_EQ(fileRows(f.gk(), QStringLiteral("SELECT count(*) FROM %1").arg(S(t)))[0][0], S("0")) << t;
    for (const char* t : {"KNJIGAUV", "KNJIGAIREU", "KNJIGAPREU"}) {
        EXPECT_EQ(fileRows(f.kpi(), QStringLiteral("SELECT count(*) FROM %1").arg(S(t)))[0][0], S("0")) << t;
        EXPECT_TRUE(tagsOf(f.kpi(), S(t)).contains(S("*zap_st"))) << t;
    }
    EXPECT_EQ(fieldsOf(f.gk(), S("OBREVNOS")).size(), 15);
    // The file was not there at the start, so the upgrades above must have made it.
    EXPECT_TRUE(QFileInfo::exists(f.obresti()));
}

TEST(Upgrade, LedgerFolderWithoutVatBooksGetsThemWhole)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    // No KPI file is made first: the upgrade gets just the ledger folder and has to create the
    // file with all of kpiTables().
    expectClean(upgradeVatBooks(f.ledger));
    for (const TableDef& d : kpiTables())
        EXPECT_EQ(fileRows(f.kpi(), QStringLiteral("SELECT count(*) FROM %1").arg(d.name))[0][0], S("0")) << d.name.toStdString();
}

TEST(Upgrade, TableHeldByAnotherWorkstationStopsTheUpgradeUntouched)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    // Both tables need work, KOPL its key and PART a column and its key, so there is a change to
    // hold back in the table nobody uses as well.
    makeFile(f.sifranti(), Sif,
             {noPrimaryKeys(tableOf(Database::Sifranti, S("KOPL"))),
              noPrimaryKeys(without(tableOf(Database::Sifranti, S("PART")), {S("tip_pp")}))});
    const QStringList before = fileState(f.sifranti());
    {
        // Shared use by the other workstation is enough to stop the upgrade; it need not hold the
        // table exclusively.
        TableLock other(f.sifranti(), S("PART"), Use::Shared, S("druga postaja"));
        const UpgradeReport r = upgradeCodeLists(f.sifranti());
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_TRUE(r.failure->contains(S("PART"))) << r.failure->toStdString();
        // The whole file is compared, so KOPL, which is free, must not have been upgraded either.
        EXPECT_EQ(fileState(f.sifranti()), before);
    }
    // The other workstation's lock ended with the block, and the same call now goes through.
    expectClean(upgradeCodeLists(f.sifranti()));
    // Shows that there was something to change, without which the equality under the lock would
    // prove nothing.
    EXPECT_NE(fileState(f.sifranti()), before);
}

TEST(Upgrade, FailingTableStaysAsItWasAndTheRestIsNotTouched)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    TableDef arti = noPrimaryKeys(without(tableOf(Database::Sifranti, S("ARTI")), {S("barva_ar"), S("popust_ar")}));
    // The group tag is taken away so that the upgrade has to make it again and runs into the name
    // taken below.
    arti.tags.removeIf([](const TagDef& t) { return t.name == S("grupe"); });
    makeFile(f.sifranti(), Sif,
             {noPrimaryKeys(without(tableOf(Database::Sifranti, S("PART")), {S("tip_pp")})), arti,
              noPrimaryKeys(tableOf(Database::Sifranti, S("KOPL")))});
    {
        // A stray object of another program holds the name of ARTI's group tag.
        Connection c;
        // The connection lives in a block of its own and is closed before the upgrade opens the
        // file.
        c.attach(f.sifranti(), Sif);
        c.exec(S("CREATE TABLE %1 (x)").arg(c.qualified(Sif, S("ARTI$grupe"))));
    }
    // Only these two are noted beforehand, since PART is expected to change.
    const QStringList artiBefore = fieldsOf(f.sifranti(), S("ARTI"));
    const QStringList koplBefore = tagsOf(f.sifranti(), S("KOPL"));
    const UpgradeReport r = upgradeCodeLists(f.sifranti());
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_TRUE(r.failure->startsWith(S("Nadgradnja tabele ARTI ni uspela"))) << r.failure->toStdString();
    // PART was finished before ARTI failed and keeps its new column: a failure does not take back
    // the tables already done.
    EXPECT_TRUE(fieldsOf(f.sifranti(), S("PART")).contains(S("tip_pp C(4)")));
    // ARTI lacks two columns as well as the tag, and neither may be left behind when the tag
    // fails, so the work on one table stands or falls as a whole.
    EXPECT_EQ(fieldsOf(f.sifranti(), S("ARTI")), artiBefore);
    // KOPL still has its plain tag, as the upgrade ends at the failing table.
    EXPECT_EQ(tagsOf(f.sifranti(), S("KOPL")), koplBefore);
}

TEST(Upgrade, CodeListViewsForTheOtherModules)
{
    GK_FOLDERS_ONLY("an older structure is made of files; a server installation is always current");
    OlderFolders f;
    makeFile(f.sifranti(), Sif, sifrantiTables());
    // Groups 1, 12 and 123 have codes of one, two and three characters, and their ranks B, A and C
    // differ from the order of the codes. Group 45 is not meant for the web and 67 is marked
    // deleted, so neither may appear in a view.
    addRow(f.sifranti(), Sif, S("GRUP"), {{"sif_gr", S("1")}, {"web_gr", true}, {"rang_gr", S("B")}});
    addRow(f.sifranti(), Sif, S("GRUP"), {{"sif_gr", S("12")}, {"web_gr", true}, {"rang_gr", S("A")}});
    addRow(f.sifranti(), Sif, S("GRUP"), {{"sif_gr", S("123")}, {"web_gr", true}, {"rang_gr", S("C")}});
    addRow(f.sifranti(), Sif, S("GRUP"), {{"sif_gr", S("45")}, {"web_gr", false}});
    addRow(f.sifranti(), Sif, S("GRUP"), {{"sif_gr", S("67")}, {"web_gr", true}}, true);
    addRow(f.sifranti(), Sif, S("DAVK"), {{"sif_da", S("V")}, {"stopnja_da", Decimal(2000, 2)}});
    addRow(f.sifranti(), Sif, S("ARTI"), {{"sif_ar", S("A")}, {"sif_da", S("V")}, {"webcena_ar", Decimal(1201, 2)}});
    // Article B names the tax code X, which DAVK does not hold, so it has no rate and is left out
    // of B2BARTI; article C is left out for its prenos_ce.
    addRow(f.sifranti(), Sif, S("ARTI"), {{"sif_ar", S("B")}, {"sif_da", S("X")}, {"webcena_ar", Decimal(100, 2)}});
    addRow(f.sifranti(), Sif, S("ARTI"),
           {{"sif_ar", S("C")}, {"sif_da", S("V")}, {"prenos_ce", false}, {"webcena_ar", Decimal(100, 2)}});
    expectClean(upgradeCodeLists(f.sifranti()));
    // EXP_5 is the length of the group's code. This view gives the codes of one and two characters
    // by rank, so 12 with rank A comes before 1 with rank B.
    EXPECT_EQ(fileRows(f.sifranti(), S("SELECT trim(sif_gr), EXP_5 FROM WEBSGRUP")),
              (QList<QStringList>{{S("12"), S("2")}, {S("1"), S("1")}}));
    EXPECT_EQ(fileRows(f.sifranti(), S("SELECT EXP_5, trim(sif_gr) FROM WEBAGRUP")),
              (QList<QStringList>{{S("2"), S("12")}, {S("3"), S("123")}}));
    // 12,01 with 20 % VAT is 10,0083…: 10,01 without VAT.
    EXPECT_EQ(fileRows(f.sifranti(), S("SELECT trim(sif_ar), WPCENA_AR, stopnja_da FROM B2BARTI")),
              (QList<QStringList>{{S("A"), S("1001"), S("2000")}}));
}

} // namespace
