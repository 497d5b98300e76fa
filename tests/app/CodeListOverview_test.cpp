/*
 * Drives code list forms through the toolbar and the overview grid, and checks that the row
 * clicked in the grid is the one Uredi edits and Delete removes. clickPage brings a page to the
 * front, clickRow picks a row and returns its code, and the tests compare that code with the form
 * and with the stored tables. The grid has to be showing before a row is clicked, so clickPage
 * comes first.
 */
#include "CodeListFixture.h"
#include "UserInput.h"
#include "app/codelists/CodeListForm.h"
#include "app/framework/Navigation.h"

#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace gk;
using app::CodeListForm;
using app::NavButton;
using test::CodeListFixture;

namespace {

void clickPage(CodeListForm* f, int page)
{
    // The queue is drained after the click, so whatever the page switch posted has run before the
    // caller looks at the form.
    QTabBar* tabs = f->pages()->tabBar();
    test::activate(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QCoreApplication::processEvents();
}

// Clicks a row of "Pregled" and returns the code it shows.
QString clickRow(CodeListForm* f, int row)
{
    QTableView* grid = f->overview();
    const QModelIndex index = grid->model()->index(row, 0);
    // visualRect is in viewport coordinates, so the click goes to the viewport; sent to the table
    // itself it would be off by the header.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    QCoreApplication::processEvents();
    return index.data().toString().trimmed();
}

QString codeOnScreen(CodeListForm* f)
{
    return f->currentCode();
}

} // namespace

class CodeListOverviewTest : public QObject {
    Q_OBJECT
private slots:
    // The row clicked in "Pregled" is the row Uredi edits.
    void urediEditsTheRowHighlightedInPregled()
    {
        CodeListFixture fx;
        CodeListForm* f = fx.open("SISTM");
        clickPage(f, CodeListForm::PregledPage);
        // Rows count from 0, so row 2 is the third one, code 03.
        QCOMPARE(clickRow(f, 2), QString("03"));
        test::clickTool(fx, NavButton::Uredi);
        QVERIFY(f->isEditing());
        QCOMPARE(f->pages()->currentIndex(), CodeListForm::VnosPage);
        QCOMPARE(f->codeEdit()->text(), QString("03"));
        test::typeAndTab(qobject_cast<QLineEdit*>(f->fieldWidget("naz_sm")), "RAZVOJ");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(!f->isEditing());
        QCOMPARE(fx.stored("SIFRANTI", "STM", "sif_sm", "03", "naz_sm").toText().trimmed(), QString("RAZVOJ"));
        // The row the form opened on must be untouched; an edit that ignored the click would land
        // there.
        QCOMPARE(fx.stored("SIFRANTI", "STM", "sif_sm", "01", "naz_sm").toText().trimmed(), QString("UPRAVA"));
        // Back in "Pregled" the edited row is the highlighted one.
        clickPage(f, CodeListForm::PregledPage);
        QCOMPARE(f->overview()->currentIndex().row(), 2);
    }

    void brisiDeletesTheRowHighlightedInPregled_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        for (const char* const* row : {std::array{"SISTM", "SIFRANTI", "STM"}.data(),
                                       std::array{"SIVALU", "SIFRANTI", "VALU"}.data(),
                                       std::array{"SIOBDO", "GK", "OBDO"}.data(),
                                       std::array{"SISIKOPL", "GK", "SIKOPL"}.data(),
                                       std::array{"SIKOPL", "SIFRANTI", "KOPL"}.data(),
                                       std::array{"SIPART", "SIFRANTI", "PART"}.data()})
            QTest::newRow(row[0]) << row[0] << row[1] << row[2];
    }
    void brisiDeletesTheRowHighlightedInPregled()
    {
        QFETCH(QString, form);
        QFETCH(QString, db);
        QFETCH(QString, table);
        CodeListFixture fx; // level 3: Delete is offered once the form has browsed
        CodeListForm* f = fx.open(form);
        const QString field = f->setup().codeField;
        test::clickTool(fx, NavButton::Uredi);
        test::clickTool(fx, NavButton::Undo);
        clickPage(f, CodeListForm::PregledPage);
        // Row 0 is the control: it would vanish if Delete took the form's earlier position instead
        // of the clicked row.
        const QString first = f->overview()->model()->index(0, 0).data().toString().trimmed();
        const QString second = clickRow(f, 1);
        QCOMPARE(codeOnScreen(f), second);
        // Queued before the click, because the question is put while Delete is being handled.
        fx.prompter().answers.enqueue(true); // "Ali res želiš brisati zapis?"
        test::clickTool(fx, NavButton::Delete);
        QCOMPARE(fx.prompter().texts(), QStringList{"Ali res želiš brisati zapis?"});
        QCOMPARE(fx.storedCount(db, table, field, second), 0);
        QCOMPARE(fx.storedCount(db, table, field, first), 1);
        // The grid no longer shows it.
        QCOMPARE(f->overview()->model()->index(1, 0).data().toString().trimmed() == second, false);
    }
};

GK_FORM_TEST_MAIN(CodeListOverviewTest)
#include "CodeListOverview_test.moc"
