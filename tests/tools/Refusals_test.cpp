#include "ToolRun.h"

#include "engine/Cursor.h"

#include <QDir>
#include <gtest/gtest.h>

// What gk-orodja refuses, and that a refusal leaves the books as they were.

namespace gk::test {
namespace {

QString count(const ToolInstallation& t, const QString& table)
{
    return t.rows(QStringLiteral("SELECT COUNT(*) FROM GK.%1").arg(table)).first().first();
}

TEST(Refusals, WrongPasswordOrUnknownUserDoesNothing)
{
    ToolInstallation t;
    const QString before = count(t, QStringLiteral("PROMGK"));
    const QString wrong = t.file(QStringLiteral("napacno"), "SKRIVNOST2\n");
    for (const QStringList& login : {QStringList{"--uporabnik", "ADM", "--geslo-datoteka", wrong},
                                     QStringList{"--uporabnik", "NIHČE", "--geslo-datoteka", t.passwordFile}}) {
        const ToolResult r = t.run(QStringList{QStringLiteral("prenos-leta")} + login, false);
        EXPECT_EQ(r.code, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Napačna šifra uporabnika ali geslo")));
    }
    // The password is read from standard input when no file is named; an empty one is wrong.
    EXPECT_EQ(t.run({QStringLiteral("prenos-leta"), QStringLiteral("--uporabnik"), QStringLiteral("ADM")}, false, "\n")
                  .code,
              3);
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), before);
}

TEST(Refusals, AWrongCommandLineEndsWithCodeTwoBeforeTheLogin)
{
    ToolInstallation t;
    for (const QStringList& args : {QStringList{"nicesar"}, QStringList{"sumiraj", "--neznana"},
                                    QStringList{"sumiraj", "--cakaj", "dolgo"}, QStringList{"porocilo", "gkdnev"}}) {
        const ToolResult r = t.run(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
    EXPECT_EQ(runTool({}).code, 2);
}

TEST(Refusals, PasswordIsTypedAsTheLoginFormTakesIt)
{
    ToolInstallation t;
    // The login form turns letters to upper case and ignores surrounding blanks.
    const QString typed = t.file(QStringLiteral("g"), "  SKRIVNOST \n");
    EXPECT_EQ(t.run({QStringLiteral("sumiraj"), QStringLiteral("--uporabnik"), QStringLiteral("ADM"),
                     QStringLiteral("--geslo-datoteka"), typed},
                    false)
                  .code,
              0);
}

struct Gated {
    const char* name;
    QStringList args;
    int lowestLevel; // the lowest level the menu lets through
};

void PrintTo(const Gated& g, std::ostream* os)
{
    *os << g.name;
}

class LevelGates : public ::testing::TestWithParam<Gated> {};

TEST_P(LevelGates, AUserBelowTheMenusLevelIsRefusedAndOneAtItIsNot)
{
    const Gated& g = GetParam();
    ToolInstallation t;
    const QString password = t.file(QStringLiteral("p"), "geslo\n");
    t.addUser(QStringLiteral("NIZ"), g.lowestLevel - 1, QStringLiteral("geslo"));
    t.addUser(QStringLiteral("DOV"), g.lowestLevel, QStringLiteral("geslo"));
    const QString lines = count(t, QStringLiteral("PROMGK"));
    const auto as = [&](const char* user) {
        return t.run(g.args + QStringList{QStringLiteral("--uporabnik"), QString::fromUtf8(user),
                                          QStringLiteral("--geslo-datoteka"), password},
                     false);
    };
    const ToolResult low = as("NIZ");
    EXPECT_EQ(low.code, 4) << low.err.toStdString();
    EXPECT_TRUE(low.err.contains(QStringLiteral("nima pravice"))) << low.err.toStdString();
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
    const ToolResult enough = as("DOV");
    EXPECT_NE(enough.code, 4) << enough.err.toStdString();
    EXPECT_FALSE(enough.err.contains(QStringLiteral("nima pravice"))) << enough.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Tool, LevelGates,
    ::testing::Values(Gated{"yearEnd", {"prenos-leta"}, 4}, Gated{"check", {"preveri"}, 2},
                      Gated{"interest", {"obresti", "--partner", "1", "--datum", "31.12.2026"}, 2},
                      Gated{"generalInterest", {"obresti", "--splosne", "--datum", "31.12.2026"}, 2},
                      Gated{"import", {"uvozi"}, 4},
                      // Reached in the program through the command window only: a restore of
                      // an old UPOR must not let a lower level give itself a higher one.
                      Gated{"backup", {"shrani", "/nonexistent/gate-test"}, 5},
                      Gated{"restore", {"restavriraj", "/nonexistent/gate-test"}, 5},
                      Gated{"usersReport", {"porocilo", "UPOR", "--oblika", "besedilo", "--izhod", "/dev/null"}, 4}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Refusals, AnInstallationOfAnotherVersionIsLeftToTheProgram)
{
    ToolInstallation t;
    {
        engine::Workspace ws(QStringLiteral("PODA"));
        ws.attach(QDir(t.folder).filePath(QStringLiteral("PODA.db")), QStringLiteral("PODA"));
        engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        ASSERT_TRUE(poda.first());
        poda.setValue(QStringLiteral("verzija_gk"), engine::Value(QStringLiteral("0.9")));
    }
    const ToolResult r = t.run({QStringLiteral("sumiraj")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("najprej jo odprite s programom"))) << r.err.toStdString();
}

TEST(Refusals, ATableAnotherWorkstationHoldsStopsTheToolBeforeAnythingChanges)
{
    ToolInstallation t;
    const QString lines = count(t, QStringLiteral("PROMGK"));
    {
        // This process stands for the other workstation: it has the lines open.
        auto ws = t.workspace();
        engine::Cursor open(*ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
        const ToolResult r = t.run({QStringLiteral("prenos-leta")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Tabela PROMGK je v uporabi na drugi delovni postaji.")))
            << r.err.toStdString();
    }
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
    // No safety copy is made for a transfer that cannot run.
    EXPECT_TRUE(QDir(t.folder).entryList({QStringLiteral("*_kopija_*")}, QDir::Dirs).isEmpty());
    {
        auto ws = t.workspace();
        engine::Cursor held(*ws, QStringLiteral("GK"), QStringLiteral("PROMGK"), engine::Use::Exclusive);
        const QByteArray csv = "sif_nal;datum_nal;sif_ob;sif_kon;sif_protikon;tekst;debet;kredit\n"
                               "91;1.3.2026;03;1000;9000;Polog;10;\n91;1.3.2026;03;9000;1000;Polog;;10\n";
        const ToolResult r = t.run({QStringLiteral("knjizi"), t.file(QStringLiteral("n.csv"), csv)});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Tabela PROMGK je izključno odprta na drugi delovni postaji.")))
            << r.err.toStdString();
    }
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
}

TEST(Refusals, AWaitForAnotherWorkstationsWriteGivesUpAfterTheGivenTime)
{
    ToolInstallation t;
    auto ws = t.workspace();
    // Another workstation in the middle of a write to the ledger.
    ws->connection().exec(QStringLiteral("BEGIN IMMEDIATE"));
    ws->connection().exec(QStringLiteral("UPDATE %1 SET salddebet = salddebet").arg(ws->connection().qualified("GK", "PROM")));
    const ToolResult r = t.run({QStringLiteral("sumiraj"), QStringLiteral("--cakaj"), QStringLiteral("1")});
    ws->connection().exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Čakanje na drugo delovno postajo je prekinjeno"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Debet: "))) << r.out.toStdString();
    // Once the other write is done the same run goes through.
    EXPECT_EQ(t.run({QStringLiteral("sumiraj"), QStringLiteral("--cakaj"), QStringLiteral("1")}).code, 0);
}

// A CSV file whose refusal is named by line and field, and of which nothing is stored.
struct BadFile {
    const char* name;
    QByteArray rows; // after the header
    QString refusal; // the message, or its start
};

void PrintTo(const BadFile& b, std::ostream* os)
{
    *os << b.name;
}

class CsvRefusals : public ::testing::TestWithParam<BadFile> {};

TEST_P(CsvRefusals, TheFirstRefusalIsNamedAndNothingIsStored)
{
    const BadFile& b = GetParam();
    ToolInstallation t;
    const QString lines = count(t, QStringLiteral("PROMGK"));
    const QString items = count(t, QStringLiteral("PROMSA"));
    const QString turnover = t.rows(QStringLiteral("SELECT salddebet FROM GK.PROM")).first().first();
    const QByteArray header = "sif_nal;datum_nal;sif_ob;sif_kon;sif_protikon;tekst;debet;kredit;sif_pp;veznidok;"
                              "datum_dur;datum_val;sif_sm\n";
    // A good document first: the refusal further on must take it back too.
    const QByteArray good = "80;1.3.2026;03;1200;7600;Račun 1;100;;1;1;;;\n80;1.3.2026;03;7600;1200;Račun 1;;100;;;;;01\n";
    const ToolResult r = t.run({QStringLiteral("knjizi"), t.file(QStringLiteral("n.csv"), header + good + b.rows)});
    EXPECT_EQ(r.code, 1);
    // The date's refusal goes on with an example of today's date.
    EXPECT_TRUE(r.err.trimmed().startsWith(b.refusal)) << r.err.toStdString();
    EXPECT_EQ(count(t, QStringLiteral("PROMGK")), lines);
    EXPECT_EQ(count(t, QStringLiteral("PROMSA")), items);
    EXPECT_EQ(t.rows(QStringLiteral("SELECT salddebet FROM GK.PROM")).first().first(), turnover);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, CsvRefusals,
    ::testing::Values(
        BadFile{"unbalanced", "81;1.3.2026;03;1000;9000;Polog;10;;;;;;\n81;1.3.2026;03;9000;1000;Polog;;9;;;;;\n",
                QStringLiteral("Saldo naloga je 1,00 (nalog 81)")},
        BadFile{"noDocument", ";1.3.2026;03;1000;9000;Polog;10;;;;;;\n",
                QStringLiteral("Vrstica 4, sif_nal: Šifra naloga je obvezen podatek")},
        BadFile{"unknownAccount", "81;1.3.2026;03;1999;9000;Polog;10;;;;;;\n",
                QStringLiteral("Vrstica 4, sif_kon: Konto 1999 ne obstaja v kontnem planu")},
        BadFile{"bothAmounts", "81;1.3.2026;03;1000;9000;Polog;10;10;;;;;\n",
                QStringLiteral("Vrstica 4, debet: Vnesi ali kredit ali debet")},
        BadFile{"noPartner", "81;1.3.2026;03;1200;7600;Račun;10;;;7;;;\n",
                QStringLiteral("Vrstica 4, sif_pp: Šifra partnerja je obvezen podatek")},
        BadFile{"unknownPartner", "81;1.3.2026;03;1200;7600;Račun;10;;999;7;;;\n",
                QStringLiteral("Vrstica 4, sif_pp: Šifra partnerja je obvezen podatek")},
        BadFile{"noLinkedDocument", "81;1.3.2026;03;1200;7600;Račun;10;;1;;;;\n",
                QStringLiteral("Vrstica 4, veznidok: Številka veznega dokumenta je obvezen podatek")},
        BadFile{"noCostCentre", "81;1.3.2026;03;7600;1200;Račun;;10;;;;;\n",
                QStringLiteral("Vrstica 4, sif_sm: Šifra stroškovnega mesta je obvezen podatek")},
        BadFile{"unknownPeriod", "81;1.3.2026;77;1000;9000;Polog;10;;;;;;\n",
                QStringLiteral("Vrstica 4, sif_ob: Obdobje 77 ne obstaja")},
        BadFile{"badAmount", "81;1.3.2026;03;1000;9000;Polog;1x0;;;;;;\n",
                QStringLiteral("Vrstica 4, debet: „1x0“ ni številka.")},
        BadFile{"textTooLong", "81;1.3.2026;03;1000;9000;" + QByteArray(31, 'X') + ";10;;;;;;\n",
                QStringLiteral("Vrstica 4, tekst: Besedilo je daljše od 30 znakov")},
        BadFile{"amountTooLarge", "81;1.3.2026;03;1000;9000;Polog;1234567890123,00;;;;;;\n",
                QStringLiteral("Vrstica 4, debet: ")},
        BadFile{"badDate", "81;32.3.2026;03;1000;9000;Polog;10;;;;;;\n",
                QStringLiteral("Vrstica 4, datum_nal: Datum „32.3.2026“ ni veljaven.")}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace gk::test
