/*
 * Holds the shipped layout files against the queries and variables that feed them. The layouts of
 * the code lists and of the journal must bind without an error, and the built-in copies must match
 * the files on disk byte for byte. On the query side, ges_up must stay out of reach of the users'
 * report, and picked keys must be read through an index. The last test prints the chart of
 * accounts from real rows and compares it with a stored text.
 */
#include "ReportFixture.h"

#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/LayoutLibrary.h"
#include "report/RowCondition.h"
#include "report/TextDump.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace gk;
using engine::Value;

namespace {

// The build has to define GK_SHIPPED_REPORTS as a string literal, as QStringLiteral accepts
// nothing else.
const QString Shipped = QStringLiteral(GK_SHIPPED_REPORTS);

// Any name other than Gk's counts as Sifranti, so a code list kept in a third database would need
// its own branch here.
schema::Database databaseOf(const report::CodeListReport& list)
{
    return list.database == schema::databaseName(schema::Database::Gk) ? schema::Database::Gk
                                                                        : schema::Database::Sifranti;
}

// The field the code-list form's mover lists: names for users and partners, else the code.
QString pickedField(const report::CodeListReport& list)
{
    // A further list that is picked by name needs a line here; otherwise the index test below
    // would check the code's field instead.
    if (list.table == "UPOR")
        return "naz_up";
    if (list.table == "PART")
        return "naz_pp";
    if (list.table == "ARTI")
        return "naz_ar";
    return list.code;
}

// No rows are added and no company file is given: binding needs only the names and types of fields
// and variables. EXPECT_NO_THROW lets the loop go on, so one run names all the layouts that fail.
TEST(ShippedLayouts, everyCodeListLayoutBindsToItsTableAndTheCompanyData)
{
    test::Ledger db;
    for (const report::CodeListReport& list : report::codeListReports()) {
        const QString path = report::findLayout({Shipped}, list.report);
        ASSERT_FALSE(path.isEmpty()) << list.report.toStdString();
        const auto fields = report::QuerySource::describe(db.connection(), report::codeListQuery(list, list.code));
        EXPECT_NO_THROW(report::loadLayout(path, fields, report::companyVariables({}))) << list.report.toStdString();
    }
}

TEST(ShippedLayouts, theJournalBindsToItsView)
{
    test::Ledger db;
    const auto fields = report::QuerySource::describe(db.connection(), *report::catalogSource("gkdnev"));
    EXPECT_NO_THROW(report::loadLayout(report::findLayout({Shipped}, "gkdnev"), fields, report::reportVariables({})));
}

// The loop walks the folder on disk, so each layout there needs a built-in copy under the same
// name.
TEST(ShippedLayouts, theBuiltInCopiesAreTheShippedFiles)
{
    for (const QString& name : QDir(Shipped).entryList({"*.layout"})) {
        QFile disk(QDir(Shipped).filePath(name)), builtIn(report::builtInLayoutFolder() + "/" + name);
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(disk.readAll(), builtIn.readAll()) << name.toStdString();
    }
}

// Checked at two levels: the query does not offer the field, and a layout edited to name it is
// refused when compiled.
TEST(ShippedLayouts, theUsersReportCannotSeeThePasswordHash)
{
    test::Ledger db;
    const auto fields =
        report::QuerySource::describe(db.connection(), report::codeListQuery(*report::codeListReport("UPOR"), "sif_up"));
    for (const engine::FieldDef& f : fields)
        EXPECT_NE(f.name, "ges_up");
    // The column stands on the third line of this text, hence "vrstica 3" in the expected message.
    const QString edited = "report UPOR\ncolumns\n column ges_up \"Geslo\" width 40\nend\n";
    try {
        report::compileText(edited, "UPOR.layout", fields, {});
        ADD_FAILURE() << "a layout printed ges_up";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.text(), "Poročilo UPOR.layout, vrstica 3: neznano ime »ges_up«");
    }
}

// Two rows in each code list; the picked keys' query must search an index and stream in its
// order, on the first page and on a resumed one.
TEST(ShippedLayouts, aCodeListsPickedKeysAreReadThroughAnIndex)
{
    test::Ledger db;
    QSet<QString> filled; // several printouts read one table (the articles)
    for (const report::CodeListReport& list : report::codeListReports()) {
        const engine::TableDef def = schema::tableOf(databaseOf(list), list.table);
        const QString picked = pickedField(list);
        const engine::FieldDef field = def.field(picked);
        QList<QList<std::pair<const char*, Value>>> rows;
        // The rows below keep bare pointers into these two arrays, so both must live until
        // db.add() has run.
        const QByteArray name = picked.toLatin1(), codeName = list.code.toLatin1();
        for (const char* key : {"A", "B"})
            rows << QList<std::pair<const char*, Value>>{{codeName.constData(), key}, {name.constData(), key}};
        // Adding the same two keys again for a second printout of one table would duplicate them.
        if (!filled.contains(list.table))
            db.add(list.database, list.table, rows);
        filled << list.table;
        const engine::Condition picks = report::codeListPicked(list, field, {"A", "B"});
        report::QuerySource source(db.connection(), report::codeListQuery(list, picked), picks);
        // One row has to be read before position() can give a point to resume from.
        ASSERT_TRUE(source.next());
        // The empty position stands for the first page, the other for a page resumed after the
        // first row. Its key values are bound after those of the picks.
        for (const report::SourcePosition& from : {report::SourcePosition{}, source.position()}) {
            const engine::QueryPlan plan = db.connection().queryPlan(source.sql(from), picks.params + from.key);
            EXPECT_TRUE(plan.reads() && !plan.walks() && !plan.sorted)
                << list.report.toStdString() << ":\n" << plan.text.toStdString();
        }
    }
}

TEST(ShippedLayouts, theChartOfAccountsPrintsTheChosenAccountsWithTheCompanyHeader)
{
    test::Ledger db;
    const QString poda = schema::databaseFile(db.dir.path(), schema::PodaName);
    schema::createPoda(poda);
    {
        // The block ends the cursor and the workspace before companyVariables() reads the same
        // file.
        engine::Workspace ws;
        ws.attach(poda, "PODA");
        engine::Cursor c(ws, "PODA", "PODA");
        QList<Value> row = engine::blankRow(c.def());
        row[c.def().fieldIndex("naz_po")] = "VZOREC D.O.O.";
        row[c.def().fieldIndex("nas_po")] = "Glavna cesta 1";
        row[c.def().fieldIndex("posta_po")] = "1000";
        row[c.def().fieldIndex("kraj_po")] = "Ljubljana";
        c.appendRow(row);
    }
    // Account 1200 is not among the picked codes below, so it must not appear in the print.
    db.add("SIFRANTI", "KOPL",
           {{{"sif_kon", "1000"}, {"naz_kon", "BLAGAJNA"}, {"sif_skon", "100"}, {"kontostm", true}},
            {{"sif_kon", "1200"}, {"naz_kon", "KUPCI V DRŽAVI"}, {"sif_skon", "120"}, {"kontosaldakonto", true},
             {"prenos_ir", true}, {"bs", "A2"}},
            {{"sif_kon", "2200"}, {"naz_kon", "DOBAVITELJI"}, {"sif_skon", "220"}, {"kontosaldakonto", true},
             {"prenos_pr", true}, {"prenos_preu", true}}});
    const report::CodeListReport& kopl = *report::codeListReport("kopl");
    const engine::FieldDef code = schema::tableOf(schema::Database::Sifranti, "KOPL").field("sif_kon");
    report::QuerySource source(db.connection(), report::codeListQuery(kopl, "sif_kon"),
                               report::RowCondition().oneOf(code, {"2200", "1000"}).condition());
    report::ReportRun run(
        report::loadLayout(report::findLayout({Shipped}, "kopl"), source.fields(), report::companyVariables(poda)),
        source, {});
    test::expectGolden("kopl.txt", report::dumpReport(run));
}

} // namespace
