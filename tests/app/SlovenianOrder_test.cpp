// The partner search lists names in Slovenian alphabetical order, finds them so as they are
// typed, and places a row that the sqlite3 tool inserted among them.
#include "LookupFixture.h"
#include "UserInput.h"
#include "app/lookups/SearchSpec.h"

#include <QProcess>

using namespace gk;

namespace {

// Reads the names from the grid's model in row order, so the result shows the order the user sees.
// The blanks around a name are trimmed to allow comparison with plain literals.
QStringList listedNames(const app::SearchGrid& grid)
{
    QStringList names;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        names << grid.model()->data(grid.model()->index(row, 0)).toString().trimmed();
    return names;
}

// The sqlite3 tool, knowing nothing of this program, on the code-list file.
void sqliteTool(const QString& file, const QString& sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {file, sql});
    // waitForFinished also gives false when the tool could not be started, so a machine without
    // sqlite3 on its path ends up here as well.
    QVERIFY2(tool.waitForFinished(10000), "sqlite3 did not finish");
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), QString());
}

// The rows must all be in the file before the dialog is built, the one from the sqlite3 tool last.
// As dialog is declared after shell, it is destroyed first, while the main window it was given
// still exists.
struct PartnerSearch {
    test::LookupShell shell;
    std::unique_ptr<app::SearchDialog> dialog;

    PartnerSearch()
    {
        shell.installation.append("PART", {{{"sif_pp", "6"}, {"naz_pp", "ČEBELARSTVO MEDIČ"}},
                                           {{"sif_pp", "7"}, {"naz_pp", "CVETLIČARNA ROŽA"}},
                                           {{"sif_pp", "8"}, {"naz_pp", "ŠOLSKI CENTER"}},
                                           {{"sif_pp", "9"}, {"naz_pp", "ŽAGA BOR"}},
                                           {{"sif_pp", "10"}, {"naz_pp", "DOM STAREJŠIH"}},
                                           {{"sif_pp", "11"}, {"naz_pp", "zavarovalnica"}}});
        sqliteTool(shell.installation.sifrantiPath,
                   QStringLiteral("INSERT INTO PART (sif_pp, naz_pp) VALUES ('12        ', 'ČAJNA HIŠA');"));
        dialog = std::make_unique<app::SearchDialog>(app::isciPpSpec(), shell.installation.sifrantiPath,
                                                     shell.session.sto_up, &shell.main);
        test::showDialog(*dialog);
    }
    app::SearchGrid& grid() { return *dialog->grid(); }
    // Trimmed because codes can carry filler blanks, as '12        ' does, while the tests expect
    // "12".
    QString current() { return grid().currentCode().trimmed(); }
};

} // namespace

class SlovenianOrderTest : public QObject {
    Q_OBJECT
private slots:
    void partnersAreListedInAlphabeticalOrder()
    {
        PartnerSearch run;
        // Seven rows added by PartnerSearch and five that were there before. Plain UTF-8 byte
        // order would put all names in Č, Š and Ž after "zavarovalnica"; here Č follows C, Š
        // follows S, and the small z stands before Ž.
        QCOMPARE(listedNames(run.grid()),
                 (QStringList{"ALPINA TRGOVINA D.O.O.", "CVETLIČARNA ROŽA", "ČAJNA HIŠA", "ČEBELARSTVO MEDIČ",
                              "DOM STAREJŠIH", "GRADNJE NOVAK D.O.O.", "KOVINAR, MARKO ZUPAN S.P.",
                              "PEKARNA KRUŠNA D.O.O.", "SONČEK D.O.O.", "ŠOLSKI CENTER", "zavarovalnica",
                              "ŽAGA BOR"}));
    }

    void typingFindsByTheSameOrder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Č: the row the sqlite3 tool added") << "Č" << "12";
        QTest::newRow("Če, in small letters") << "Če" << "6";
        QTest::newRow("C is not Č") << "C" << "7";
        QTest::newRow("š") << "š" << "8";
        // SZ comes after SONČEK and before ŠOLSKI CENTER, so the search stops at code 8 instead of
        // finding nothing.
        QTest::newRow("none begins so: the next, Š after S") << "SZ" << "8";
        QTest::newRow("Z, whatever the case, before Ž") << "Z" << "11";
        QTest::newRow("ž") << "ž" << "9";
    }
    void typingFindsByTheSameOrder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        PartnerSearch run;
        test::typeText(run.grid().searchBox(), typed);
        QCOMPARE(run.current(), expected);
    }
};

GK_FORM_TEST_MAIN(SlovenianOrderTest)
#include "SlovenianOrder_test.moc"
