#include "ToolRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

// Every subcommand of gk-orodja once, run as a process on a fresh demo installation.

namespace gk::test {
namespace {

QString one(const ToolInstallation& t, const QString& sql)
{
    const QList<QStringList> r = t.rows(sql);
    return r.isEmpty() ? QString() : r.first().first();
}

// Two balanced lines of one document, the first on the customers' open-item account.
const QByteArray Invoice = "sif_nal;datum_nal;sif_ob;sif_kon;sif_protikon;tekst;debet;kredit;sif_pp;veznidok;"
                           "datum_dur;datum_val;sif_sm\n"
                           "90;15.03.2026;03;1200;7600;Račun 55;\"1.000,00\";;1;55;15.03.2026;14.04.2026;\n"
                           "90;15.03.2026;03;7600;1200;Račun 55;;1000,5;;;;;01\n"
                           "90;15.03.2026;03;1000;7600;Zaokrožitev;0,50;;;;;;\n";

TEST(Subcommands, CreateMakesAnInstallationTheAdministratorLogsInto)
{
    ToolInstallation t;
    EXPECT_TRUE(QFile::exists(QDir(t.folder).filePath(QStringLiteral("PODA.db"))));
    EXPECT_EQ(one(t, QStringLiteral("SELECT sto_up FROM SIFRANTI.UPOR WHERE trim(sif_up) = 'ADM'")), QStringLiteral("5"));
    EXPECT_EQ(t.run({QStringLiteral("sumiraj")}).code, 0);
    // A second installation over the first is refused and leaves it as it was.
    const ToolResult again = runTool({t.folder, QStringLiteral("namesti"), QStringLiteral("--uporabnik"),
                                      QStringLiteral("X"), QStringLiteral("--geslo-datoteka"), t.passwordFile});
    EXPECT_NE(again.code, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("namestitev že obstaja"))) << again.err.toStdString();
    EXPECT_EQ(t.run({QStringLiteral("sumiraj")}).code, 0);
}

TEST(Subcommands, CreateTakesTheFirstUserAsTheDialogDoes)
{
    QTemporaryDir dir;
    const auto create = [&](const char* folder, const QStringList& user, const QByteArray& password) {
        return runTool(QStringList{dir.filePath(QString::fromLatin1(folder)), QStringLiteral("namesti")} + user,
                       password);
    };
    struct Case {
        const char* folder;
        QStringList user;
        QByteArray password;
        QString refusal;
    };
    for (const Case& c : {Case{"a", {"--uporabnik", "ADM"}, "\n", "Geslo uporabnika je obvezen podatek"},
                          Case{"b", {}, "x\n", "Šifra uporabnika je obvezen podatek"},
                          Case{"c", {"--uporabnik", "ADMIN"}, "x\n", "Šifra uporabnika je daljša od 4 znakov"},
                          Case{"d", {"--uporabnik", "A", "--naziv", QString(21, u'N')}, "x\n",
                               "Naziv uporabnika je daljši od 20 znakov"}}) {
        const ToolResult r = create(c.folder, c.user, c.password);
        EXPECT_EQ(r.code, 1) << c.folder;
        EXPECT_EQ(r.err.trimmed(), c.refusal) << c.folder;
        EXPECT_FALSE(QFile::exists(QDir(dir.filePath(QString::fromLatin1(c.folder))).filePath("PODA.db")));
    }
    // Code and name in upper case, as the dialog turns them while they are typed.
    ASSERT_EQ(create("e", {"--uporabnik", "ana", "--naziv", "Ana Novak"}, "geslo\n").code, 0);
    const ToolResult login = runTool({dir.filePath(QStringLiteral("e")), QStringLiteral("sumiraj"),
                                      QStringLiteral("--uporabnik"), QStringLiteral("ANA")},
                                     "GESLO\n");
    EXPECT_EQ(login.code, 0) << login.err.toStdString();
}

TEST(Subcommands, PasswordFromStandardInput)
{
    ToolInstallation t;
    const ToolResult r =
        t.run({QStringLiteral("sumiraj"), QStringLiteral("--uporabnik"), QStringLiteral("ADM")}, false, "skrivnost\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

TEST(Subcommands, PostWritesLinesOpenItemsAndTurnoverAsTheDialogDoes)
{
    ToolInstallation t;
    const QString before = one(t, QStringLiteral("SELECT salddebet FROM GK.PROM"));
    const ToolResult r = t.run({QStringLiteral("knjizi"), t.file(QStringLiteral("n.csv"), Invoice)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The issued-invoices book is not filled without a bookkeeper to split the amount: said so.
    EXPECT_EQ(r.out, QStringLiteral("Knjiženih vrstic: 3, nalogov: 1\n"
                                    "Vrstica 2: vnos v KNJIGAIR (dokument 55, 1.000,00) ni narejen, vnesite ga v knjigi.\n"));
    EXPECT_EQ(t.rows(QStringLiteral("SELECT sif_kon, debet, kredit, sif_up, sif_sm, datum_nal, tekst FROM GK.PROMGK "
                                    "WHERE trim(sif_nal) = '90' ORDER BY zap_st")),
              (QList<QStringList>{{"1200", "100000", "0", "ADM", "", "2026-03-15", "RAČUN 55"},
                                  {"7600", "0", "100050", "ADM", "01", "2026-03-15", "RAČUN 55"},
                                  {"1000", "50", "0", "ADM", "", "2026-03-15", "ZAOKROŽITEV"}}));
    // Only the line on the open-item account has an open item, with the partner's fields.
    EXPECT_EQ(t.rows(QStringLiteral("SELECT sif_kon, sif_pp, veznidok, datum_dur, datum_val, zaprta, debet "
                                    "FROM GK.PROMSA WHERE trim(sif_nal) = '90'")),
              (QList<QStringList>{{"1200", "1", "55", "2026-03-15", "2026-04-14", "0", "100000"}}));
    EXPECT_EQ(one(t, QStringLiteral("SELECT salddebet FROM GK.PROM")).toLongLong(), before.toLongLong() + 100050);
}

TEST(Subcommands, RecomputeRestoresTheTotalsFromTheLines)
{
    ToolInstallation t;
    {
        t.exec(QStringLiteral("UPDATE GK.PROM SET salddebet = 1, saldkredit = 2"));
    }
    const ToolResult r = t.run({QStringLiteral("sumiraj")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString sum = one(t, QStringLiteral("SELECT SUM(debet) FROM GK.PROMGK WHERE _del = 0"));
    EXPECT_EQ(one(t, QStringLiteral("SELECT salddebet FROM GK.PROM")), sum);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Debet: "))) << r.out.toStdString();
}

TEST(Subcommands, CheckPrintsTheMessagesAndFailsOnAFaultyLedger)
{
    ToolInstallation t;
    const ToolResult clean = t.run({QStringLiteral("preveri")});
    EXPECT_EQ(clean.code, 0) << clean.out.toStdString() << clean.err.toStdString();
    EXPECT_TRUE(clean.out.isEmpty()) << clean.out.toStdString();
    {
        // A document out of balance, written behind the program's back.
        t.exec(QStringLiteral("UPDATE GK.PROMGK SET debet = debet + 1 WHERE zap_st = 1"));
    }
    const ToolResult faulty = t.run({QStringLiteral("preveri")});
    EXPECT_EQ(faulty.code, 1);
    EXPECT_TRUE(faulty.out.startsWith(QStringLiteral("Napaka pri "))) << faulty.out.toStdString();
}

TEST(Subcommands, YearEndLeavesOpeningLinesAndASafetyCopy)
{
    ToolInstallation t;
    const ToolResult r = t.run({QStringLiteral("prenos-leta")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(one(t, QStringLiteral("SELECT COUNT(*) FROM GK.PROMGK WHERE trim(sif_nal) <> 'OTVORITEV'")), QStringLiteral("0"));
    EXPECT_NE(one(t, QStringLiteral("SELECT COUNT(*) FROM GK.PROMGK")), QStringLiteral("0"));
    const QStringList copies =
        QDir(t.folder).entryList({QFileInfo(t.ledger).fileName() + QStringLiteral("_kopija_*")}, QDir::Dirs);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(r.out.contains(copies.first())) << r.out.toStdString();
}

TEST(Subcommands, ReindexPacksRowsMarkedDeleted)
{
    ToolInstallation t;
    {
        t.exec(QStringLiteral("UPDATE GK.PROMGK SET _del = 1 WHERE zap_st = 1"));
    }
    const QString all = one(t, QStringLiteral("SELECT COUNT(*) FROM GK.PROMGK"));
    const ToolResult r = t.run({QStringLiteral("reindeksiraj")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(one(t, QStringLiteral("SELECT COUNT(*) FROM GK.PROMGK")).toInt(), all.toInt() - 1);
    EXPECT_EQ(one(t, QStringLiteral("SELECT COUNT(*) FROM GK.PROMGK WHERE _del = 1")), QStringLiteral("0"));
}

TEST(Subcommands, InterestOnInvoicesAndGeneralInterestFillObresti)
{
    ToolInstallation t;
    const QString obresti = QDir(t.ledger).filePath(QStringLiteral("OBRESTI.db"));
    const auto count = [&] {
        engine::Workspace ws(QStringLiteral("o"));
        ws.attach(obresti, QStringLiteral("OBRESTI"));
        engine::Statement st = ws.connection().prepare(
            QStringLiteral("SELECT COUNT(*), MIN(sif_pp) FROM %1").arg(ws.connection().qualified("OBRESTI", "OBRESTI")));
        st.step();
        return QStringList{st.columnText(0), st.columnText(1).trimmed()};
    };
    const ToolResult invoices = t.run({QStringLiteral("obresti"), QStringLiteral("--partner"), QStringLiteral("1"),
                                       QStringLiteral("--datum"), QStringLiteral("31.12.2026")});
    ASSERT_EQ(invoices.code, 0) << invoices.err.toStdString();
    const QStringList afterInvoices = count();
    EXPECT_NE(afterInvoices[0], QStringLiteral("0"));
    EXPECT_EQ(afterInvoices[1], QStringLiteral("1"));
    EXPECT_TRUE(invoices.out.contains(QStringLiteral("Vrstic v OBRESTI: ") + afterInvoices[0]));

    // The calculation date is required, as the form requires it.
    const ToolResult noDate =
        t.run({QStringLiteral("obresti"), QStringLiteral("--partner"), QStringLiteral("1")});
    EXPECT_EQ(noDate.code, 1);
    EXPECT_TRUE(noDate.err.contains(QStringLiteral("Datum obračuna je obvezen podatek")));
    EXPECT_EQ(count(), afterInvoices);

    // General interest over an empty OBREVNOS leaves OBRESTI empty: only the last result is kept.
    const ToolResult general =
        t.run({QStringLiteral("obresti"), QStringLiteral("--splosne"), QStringLiteral("--datum"), QStringLiteral("2026-12-31")});
    ASSERT_EQ(general.code, 0) << general.err.toStdString();
    EXPECT_EQ(count()[0], QStringLiteral("0"));
}

TEST(Subcommands, ReportsByNameWithBoundsToTextCsvAndPdf)
{
    ToolInstallation t;
    ASSERT_EQ(t.run({QStringLiteral("knjizi"), t.file(QStringLiteral("n.csv"), Invoice)}).code, 0);
    const QString text = t.dir.filePath(QStringLiteral("d.txt"));
    const ToolResult r = t.run({QStringLiteral("porocilo"), QStringLiteral("gkdnev"), QStringLiteral("--oblika"),
                                QStringLiteral("besedilo"), QStringLiteral("--izhod"), text, QStringLiteral("--meja"),
                                QStringLiteral("nalog=90:90")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(dump.contains(QStringLiteral("ZAOKROŽITEV")));
    EXPECT_TRUE(dump.contains(QStringLiteral("1.000,50")));
    EXPECT_TRUE(dump.contains(QStringLiteral("Število knjižb: 3"))) << dump.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("ALPINA"))); // a line of another document

    const QString csv = t.dir.filePath(QStringLiteral("s.csv"));
    ASSERT_EQ(t.run({QStringLiteral("porocilo"), QStringLiteral("saodprte"), QStringLiteral("--oblika"),
                     QStringLiteral("csv"), QStringLiteral("--izhod"), csv, QStringLiteral("--meja"),
                     QStringLiteral("vezni=55:55")})
                  .code,
              0);
    QFile c(csv);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    const QString rows = QString::fromUtf8(c.readAll());
    EXPECT_TRUE(rows.contains(QStringLiteral(";55;"))) << rows.toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral(";5001;"))) << rows.toStdString();

    const QString pdf = t.dir.filePath(QStringLiteral("k.pdf"));
    ASSERT_EQ(t.run({QStringLiteral("porocilo"), QStringLiteral("gkkart"), QStringLiteral("--zbirno"),
                     QStringLiteral("--izhod"), pdf})
                  .code,
              0);
    QFile p(pdf);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_TRUE(p.read(5) == "%PDF-");

    const ToolResult unknown = t.run({QStringLiteral("porocilo"), QStringLiteral("nicesar"), QStringLiteral("--izhod"), pdf});
    EXPECT_EQ(unknown.code, 1);
    const ToolResult badBound = t.run({QStringLiteral("porocilo"), QStringLiteral("gkdnev"), QStringLiteral("--izhod"),
                                       pdf, QStringLiteral("--meja"), QStringLiteral("partner=1:2")});
    EXPECT_EQ(badBound.code, 2);
}

TEST(Subcommands, ReportsOfTheInterestTableAndTheVatBooksAndToXlsx)
{
    ToolInstallation t;
    ASSERT_EQ(t.run({QStringLiteral("obresti"), QStringLiteral("--partner"), QStringLiteral("1"), QStringLiteral("--datum"),
                     QStringLiteral("31.12.2026")})
                  .code,
              0);
    const auto dump = [&](const QStringList& args) {
        const QString path = t.dir.filePath(QStringLiteral("r.txt"));
        const ToolResult r = t.run(QStringList{QStringLiteral("porocilo")} + args
                                   + QStringList{QStringLiteral("--oblika"), QStringLiteral("besedilo"),
                                                 QStringLiteral("--izhod"), path});
        QFile f(path);
        return r.code == 0 && f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : r.err;
    };
    const QString interest = dump({QStringLiteral("obresti")});
    EXPECT_TRUE(interest.contains(QStringLiteral("OBRAČUN OBRESTI"))) << interest.toStdString();
    EXPECT_TRUE(interest.contains(QStringLiteral("Skupaj partner 1"))) << interest.toStdString();
    const QString book = dump({QStringLiteral("knjigair"), QStringLiteral("--meja"), QStringLiteral("ob=01:03")});
    EXPECT_TRUE(book.contains(QStringLiteral("KNJIGA IZDANIH RAČUNOV"))) << book.toStdString();

    const QString xlsx = t.dir.filePath(QStringLiteral("d.xlsx"));
    ASSERT_EQ(t.run({QStringLiteral("porocilo"), QStringLiteral("gkdnev"), QStringLiteral("--oblika"), QStringLiteral("xlsx"),
                     QStringLiteral("--izhod"), xlsx})
                  .code,
              0);
    QFile x(xlsx);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.read(2) == "PK"); // a zip container, as every XLSX file is
}

} // namespace
} // namespace gk::test
