/*
 * Puts seven partner names into PART out of order, prints six of them through a source ordered by
 * naz_pp and compares the sequence with a fixed list. The same source is then restarted from a
 * position saved mid-run and must give just the remaining rows.
 */
#include "ReportFixture.h"

#include "report/Catalog.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

using namespace gk;
using engine::Value;

// The partners' printout of picked names lists them in Slovenian alphabetical order, a page
// resumed after its last row included, through the name order's index.
TEST(NameOrderReport, pickedPartnersPrintInAlphabeticalOrder)
{
    test::Ledger db;
    // By code point Zebra would come before ČEBELARSTVO; here Č has to follow C, Š has to follow S
    // and Ž has to come after Z.
    const QStringList names{"ŽAGA", "SONČEK", "ČEBELARSTVO", "DOM", "CVET", "ŠOLA", "Zebra"};
    QList<QList<std::pair<const char*, Value>>> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << QList<std::pair<const char*, Value>>{{"sif_pp", QString::number(100 + i)}, {"naz_pp", names[i]}};
    db.add("SIFRANTI", "PART", rows);
    const report::CodeListReport* list = report::codeListReport("part");
    ASSERT_TRUE(list);
    const engine::FieldDef field = schema::tableOf(schema::Database::Sifranti, "PART").field("naz_pp");
    QList<Value> picked;
    for (const QString& n : names)
        if (n != "DOM")
            picked << n;
    report::QuerySource source(db.connection(), report::codeListQuery(*list, "naz_pp"),
                               report::codeListPicked(*list, field, picked));
    const int naz = static_cast<int>(std::find_if(source.fields().begin(), source.fields().end(),
                                                  [](const engine::FieldDef& f) { return f.name == "naz_pp"; })
                                     - source.fields().begin());
    QStringList printed;
    report::SourcePosition middle;
    while (source.next()) {
        printed << source.row()[naz].toText().trimmed();
        // Saved while SONČEK, the third row, is current, so the restart must go on with ŠOLA:
        // mid(3) drops the three names already printed.
        if (printed.size() == 3)
            middle = source.position();
    }
    EXPECT_EQ(printed, (QStringList{"CVET", "ČEBELARSTVO", "SONČEK", "ŠOLA", "Zebra", "ŽAGA"}));
    source.restart(middle);
    QStringList rest;
    while (source.next())
        rest << source.row()[naz].toText().trimmed();
    EXPECT_EQ(rest, printed.mid(3));
}
