/*
 * Checks how layout files are read, bound to a table's fields and found on disk, mostly by giving
 * them faulty text. The table of faults goes through issuesOf, which parses first and compiles
 * only what parsed, and expects a single issue with its line. The later tests go through
 * loadLayout, where the same issues arrive as one thrown error that names the file, and through
 * findLayout, which picks the file among several folders.
 */
#include "ReportFixture.h"

#include "report/LayoutLibrary.h"
#include "schema/Tables.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gk;
using report::LayoutIssue;

namespace {

// Faults of a layout's text, found by reading it or by binding it to PROMGK's fields.
QList<LayoutIssue> issuesOf(const QString& text)
{
    // Compiling needs a layout that parsed, so a text with parse faults returns only those. No
    // variables are passed, so names in the cases can resolve only to PROMGK's fields or to what
    // the layout defines.
    const report::ParsedLayout parsed = report::parseLayout(text);
    if (!parsed.ok())
        return parsed.issues;
    return report::compileLayout(parsed.layout, "t.layout", schema::promgkTable().fields, {}).issues;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct Fault {
    const char* name;
    const char* text;
    int line;
    const char* message;
};

void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
}

class LayoutFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(LayoutFaults, areNamedWithTheirLine)
{
    const Fault& f = GetParam();
    const QList<LayoutIssue> issues = issuesOf(QString::fromUtf8(f.text));
    // Exactly one: a fault must not draw others after it. As an ASSERT it also guards the access
    // to the first issue.
    ASSERT_EQ(issues.size(), 1) << report::describeIssues(issues).toStdString();
    EXPECT_EQ(issues[0].line, f.line);
    EXPECT_TRUE(issues[0].message.contains(QString::fromUtf8(f.message))) << issues[0].message.toStdString();
}

// Lines count from 1, and a block left open is reported where it starts. The size is lines by
// characters, which explains the numbers of the space cases: columns of 30 and 15 need 45 of 40
// characters, and a cell at 35 with width 10 ends at 45 as well. With 5 lines to the page, a
// header of three lines and a blank plus a footer of one blank use up all 5, and no row fits.
INSTANTIATE_TEST_SUITE_P(
    Layout, LayoutFaults,
    ::testing::Values(
        Fault{"unknown_statement", "report x\nfoo bar\n", 2, "neznan ukaz »foo«"},
        Fault{"band_without_end", "header\n  line: 'a'\n", 1, "blok ni zaključen z »end«"},
        Fault{"end_without_block", "title 'x'\nend\n", 2, "»end« brez začetka bloka"},
        Fault{"unknown_attribute", "columns\n  column a \"A\" wide 3\nend", 2, "neznana lastnost »wide«"},
        Fault{"column_without_width", "columns\n  column tekst \"A\"\nend", 2, "stolpec »tekst« potrebuje širino"},
        Fault{"unterminated_text", "header\n  line: 'abc\nend", 2, "ni zaključeno"},
        Fault{"page_too_small", "size 3 10", 1, "velikost strani"},
        Fault{"column_twice", "columns\n column tekst width 3\n column tekst width 4\nend", 3,
              "stolpec »tekst« je že določen v vrstici 2"},
        Fault{"page_header_twice", "header\nend\nheader\nend", 3, "Glava strani je že določena v vrstici 1"},
        Fault{"line_in_group", "group: sif_kon\n  line: 'x'\nend", 2, "v skupini sta dovoljena le"},
        Fault{"orientation", "orientation sideways", 1, "usmerjenost"},
        Fault{"unfinished_expression", "header\n  line: 1 +\nend", 2, "izraz ni končan"},
        Fault{"cell_without_colon", "header\n  line width 5 'x'\nend", 2, "pričakovano je »:« in izraz"},
        Fault{"sum_of_text", "columns\n column tekst width 10 sum\nend", 2, "stolpca »tekst« ni mogoče sešteti"},
        Fault{"field_the_source_lacks", "columns\n column ges_up width 10\nend", 2, "neznano ime »ges_up«"},
        Fault{"columns_wider_than_page", "size 20 40\ncolumns\n column tekst width 30\n column debet width 15\nend", 4,
              "stolpec »debet« sega čez rob strani"},
        Fault{"cell_beyond_page", "size 20 40\nheader\n line at 35 width 10: 'x'\nend", 3, "celica sega čez rob"},
        Fault{"no_room_for_rows", "size 5 40\nheader\n line: 'a'\n line: 'b'\n line: 'c'\n blank\nend\nfooter\n blank\nend", 2,
              "ne pustita prostora za vrstice"},
        Fault{"sum_of_unsummed", "summary\n  line: str(sum(tekst))\nend", 2, "»tekst« ni seštet stolpec"},
        // A column may print the running total of a summed column, never of itself or another
        // that is not summed.
        Fault{"sum_in_a_summed_column", "columns\n column d width 12 sum: sum(debet)\nend", 2, "sum() tu ni dovoljen"},
        Fault{"running_sum_of_unsummed", "columns\n column d width 12: sum(debet)\nend", 2,
              "»debet« ni seštet stolpec"}),
    [](const ::testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

TEST(Layout, everyFaultIsListedAtOnce)
{
    const QList<LayoutIssue> issues =
        report::parseLayout("report x\nbogus\ncolumns\n column a width 0\nend\nheader\n line: (1\nend\n").issues;
    ASSERT_EQ(issues.size(), 3) << report::describeIssues(issues).toStdString();
    EXPECT_EQ(issues[0].line, 2);
    EXPECT_EQ(issues[1].line, 4);
    EXPECT_EQ(issues[2].line, 7);
}

TEST(Layout, aBrokenFileIsRefusedNamingTheFileAndLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kopl.layout");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("report kopl\ncolumns\n  column sif_kon \"Konto\" width 10\n  column naz \"Naziv\" width 30\nend\n");
    // Closed before loading, so that the buffered text is on disk when loadLayout opens the file
    // by its path.
    f.close();
    try {
        report::loadLayout(path, schema::promgkTable().fields, {});
        ADD_FAILURE() << "a layout naming an unknown field was loaded";
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.text(), QString("Poročilo %1, vrstica 4: neznano ime »naz«").arg(path));
    }
}

TEST(Layout, aMissingFileIsRefusedNamingTheFile)
{
    try {
        report::loadLayout("/nonexistent/x.layout", {}, {});
        ADD_FAILURE() << "a missing layout was loaded";
    } catch (const report::ReportError& e) {
        // Only the beginning is compared, which leaves open what follows it in the message.
        EXPECT_TRUE(e.text().startsWith("Poročilo /nonexistent/x.layout: datoteke ni mogoče prebrati"))
            << e.text().toStdString();
    }
}

TEST(Layout, isFoundInTheFirstFolderThatHoldsIt)
{
    // The folders are searched in the order of the list. kopl is found in the common folder while
    // the ledger's folder is empty, and in the ledger's own as soon as it holds one. UPOR finds
    // Upor.layout, so case is ignored and the path keeps the file's spelling. stm is in neither
    // folder and falls through to the built-in ones, and an unknown name gives an empty string.
    QTemporaryDir ledger, common;
    // An ASSERT in here leaves only the lambda. The file is flushed and closed as it goes out of
    // scope, before any search.
    const auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report x\n");
    };
    write(common.filePath("kopl.layout"));
    write(common.filePath("Upor.layout"));
    const QStringList folders{ledger.path(), common.path(), report::builtInLayoutFolder()};
    EXPECT_EQ(report::findLayout(folders, "kopl"), common.filePath("kopl.layout"));
    write(ledger.filePath("kopl.layout"));
    EXPECT_EQ(report::findLayout(folders, "kopl"), ledger.filePath("kopl.layout"));
    EXPECT_EQ(report::findLayout(folders, "UPOR"), common.filePath("Upor.layout"));
    EXPECT_EQ(report::findLayout(folders, "stm"), ":/reports/stm.layout");
    EXPECT_EQ(report::findLayout(folders, "nothing"), QString());
}

} // namespace
