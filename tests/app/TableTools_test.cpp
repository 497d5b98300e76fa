/*
 * Drives the structure editor and the table grid window with simulated clicks and keys against a
 * small database file in a temporary folder. Each test builds its own Table, so no rows or fields
 * carry over. The free helpers turn one user action into its mouse and key events. Results are
 * checked in the widgets and in the file itself, which is read through a workspace opened just for
 * that. Messages land in the scripted prompter, so an empty list there stands for an action that
 * went through.
 */
#include "MenuInput.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/tools/StructureEditor.h"
#include "app/tools/TableGridWindow.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using gk::test::ScriptedPrompter;

namespace {

// Must be larger than TableCursorModel::PageRows, or the grid would load the whole table at once
// and the paging test would find nothing left to fetch.
constexpr int Rows = 250;
// The paging test leans on these numbers: without record 2 the second visible row is KUPEC 3,
// without record 250 the last visible record is 249, and 250 - 3 leaves 247 rows.
const QList<std::int64_t> deletedRows = {2, 101, 250};

// A database file KUPCI.db with the table KUPCI: Rows rows, those of deletedRows marked deleted.
struct Table {
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath("KUPCI.db");
    ScriptedPrompter prompter;

    // The workspace and the cursor are local, so the table is released when the constructor ends.
    // A cursor left open here would make the editor refuse to change the structure, as
    // aTableInUseElsewhereIsNotChanged shows.
    Table()
    {
        engine::Workspace ws;
        ws.attach(path, "KUPCI", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "KUPCI",
                            {"KUPCI",
                             {engine::FieldDef::C("sif", 10), engine::FieldDef::C("naz", 20),
                              engine::FieldDef::N("znesek", 10, 2)},
                             {}});
        engine::Cursor c(ws, "KUPCI", "KUPCI");
        ws.atomically([&] {
            // Counting from 1 makes the record number equal to the number in the row: record 7
            // holds 7, KUPEC 7 and 7.00. The tests look rows up by that.
            for (int i = 1; i <= Rows; ++i)
                c.appendRow({QString::number(i), QStringLiteral("KUPEC %1").arg(i),
                             engine::Decimal::parse(QString::number(i), 2)});
            return true;
        });
        for (std::int64_t recno : deletedRows) {
            c.gotoRecord(recno);
            c.deleteRow();
        }
    }
    // Reads the structure through a new workspace, so it tells what was written and not what an
    // editor still shows. The workspace closes on return and holds nothing against the next
    // change.
    engine::TableDef def()
    {
        engine::Workspace ws;
        ws.attach(path, "KUPCI");
        return ws.connection().tableDef("KUPCI", "KUPCI");
    }
    // Takes a record number, not a grid row. Text comes back padded to the field's width, so a
    // C(20) value is compared with its trailing spaces. A missing record ends the whole run
    // through qFatal.
    QString stored(std::int64_t recno, const char* field)
    {
        engine::Workspace ws;
        ws.attach(path, "KUPCI");
        engine::Cursor c(ws, "KUPCI", "KUPCI");
        if (!c.gotoRecord(recno))
            qFatal("no such row");
        return c.text(field);
    }
};

int rowOf(QTableWidget* grid, const QString& field)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == field)
            return row;
    return -1;
}


// The table chosen in the structure editor's list by a click.
void chooseTable(QWidget& editor, const QString& table)
{
    auto* tables = editor.findChild<QListWidget*>("tabele");
    QVERIFY(tables);
    const QList<QListWidgetItem*> items = tables->findItems(table, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    test::activate(tables);
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list.
    QTest::mouseClick(tables->viewport(), Qt::LeftButton, {}, tables->visualItemRect(items.first()).center());
}

// The table chosen in the grid window's drop-down list by keys.
void chooseTable(app::tools::TableGridWindow& window, const QString& table)
{
    auto* tables = window.findChild<QComboBox*>("tabele");
    QVERIFY(tables);
    test::chooseByKeys(tables, table);
    QCOMPARE(tables->currentText(), table);
}

// A number typed into a spin box over what it shows.
void typeNumber(QSpinBox* box, int value)
{
    test::clickInto(box);
    // Selects the old number so that the digits replace it; otherwise 30 would be typed into the
    // 20 already there. The Tab afterwards leaves the box and ends the edit.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    test::pressTab(box);
}

void click(QWidget& w, const char* button)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(b);
    test::clickButton(b);
}

// The row of a field chosen in the structure's grid by a click.
void chooseField(QTableWidget* fields, int row)
{
    test::activate(fields);
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(fields->item(row, 0)).center());
}

// A cell of the grid edited as the user does: clicked, F2, the text typed, Enter.
void editCell(QTableView* grid, int row, int column, const QString& text)
{
    test::activate(grid);
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    // The view creates the cell editor only now and gives it the focus, which is why it is found
    // through focusWidget.
    QTest::keyClick(grid->viewport(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(editor, "F2 opened no editor");
    test::typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate commits the text after Enter through the event queue. Without this turn
    // of the queue the callers would check the old value.
    QCoreApplication::processEvents();
}

} // namespace

class TableToolsTest : public QObject {
    Q_OBJECT
private slots:
    void structureShowsTheFields()
    {
        Table t;
        app::tools::StructureEditor editor(t.path, t.prompter);
        auto* tables = editor.findChild<QListWidget*>("tabele");
        QCOMPARE(tables->count(), 1);
        chooseTable(editor, "KUPCI");
        QCOMPARE(editor.table(), QString("KUPCI"));
        auto* fields = editor.findChild<QTableWidget*>("polja");
        QStringList shown;
        for (int row = 0; row < fields->rowCount(); ++row)
            shown << fields->item(row, 0)->text() + " " + fields->item(row, 1)->text();
        QCOMPARE(shown, (QStringList{"sif C(10)", "naz C(20)", "znesek N(10,2)"}));
    }

    void addingAField_data()
    {
        QTest::addColumn<int>("type"); // index in the type list: C, N, D, L, M
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("notation");
        QTest::newRow("text") << 0 << 15 << 0 << "C(15)";
        QTest::newRow("number") << 1 << 12 << 2 << "N(12,2)";
        // A date and a flag have no width or decimals of their own, so the 15 and 2 given here
        // must leave no trace in the notation.
        QTest::newRow("date") << 2 << 15 << 2 << "D";
        QTest::newRow("flag") << 3 << 15 << 2 << "L";
    }
    void addingAField()
    {
        QFETCH(int, type);
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(QString, notation);
        Table t;
        app::tools::StructureEditor editor(t.path, t.prompter);
        chooseTable(editor, "KUPCI");
        test::typeAndTab(editor.findChild<QLineEdit*>("ime"), "opomba");
        auto* types = editor.findChild<QComboBox*>("tip");
        // The type comes before width and decimals because it decides which of those boxes are
        // enabled. One letter is enough to pick it as long as the item texts start with different
        // letters; the index check below confirms the hit.
        test::chooseByKeys(types, types->itemText(type).left(1));
        QCOMPARE(types->currentIndex(), type);
        // Width and decimals are typed where the type lets them be.
        if (auto* box = editor.findChild<QSpinBox*>("sirina"); box->isEnabled())
            typeNumber(box, width);
        if (auto* box = editor.findChild<QSpinBox*>("decimalke"); box->isEnabled())
            typeNumber(box, decimals);
        click(editor, "dodaj");
        QVERIFY(t.prompter.shown.isEmpty());
        const engine::TableDef def = t.def();
        // Three fields from the fixture and the new one, which goes to the end and so to index 3,
        // in the file and in the grid. The grid follows without the table being chosen again.
        QCOMPARE(def.fields.size(), 4);
        QCOMPARE(def.fields.last().name, QString("opomba"));
        QCOMPARE(def.fields.last().notation(), notation);
        auto* fields = editor.findChild<QTableWidget*>("polja");
        QCOMPARE(rowOf(fields, "opomba"), 3);
        QCOMPARE(fields->item(3, 1)->text(), notation);
    }

    void aFieldWithoutANameIsRefused()
    {
        Table t;
        app::tools::StructureEditor editor(t.path, t.prompter);
        chooseTable(editor, "KUPCI");
        click(editor, "dodaj");
        QCOMPARE(t.prompter.texts(), QStringList{"Ime polja je obvezen podatek"});
        QCOMPARE(t.def().fields.size(), 3);
    }

    void changingTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        // Widening from 20 to 30 pads the value with spaces. Narrowing to 4 cuts KUPEC 7 down to
        // KUPE, and the test expects that to pass without a message.
        QTest::newRow("wider") << 30 << QString("KUPEC 7").leftJustified(30);
        QTest::newRow("narrower") << 4 << QString("KUPE");
    }
    void changingTheWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, value);
        Table t;
        app::tools::StructureEditor editor(t.path, t.prompter);
        chooseTable(editor, "KUPCI");
        auto* fields = editor.findChild<QTableWidget*>("polja");
        chooseField(fields, rowOf(fields, "naz"));
        // Choosing a field loads its present width into the box for the new one. Only naz is 20
        // wide, so this also proves that the click reached the right row.
        QCOMPARE(editor.findChild<QSpinBox*>("novaSirina")->value(), 20);
        typeNumber(editor.findChild<QSpinBox*>("novaSirina"), width);
        click(editor, "spremeni");
        QVERIFY(t.prompter.shown.isEmpty());
        QCOMPARE(t.def().field("naz").width, width);
        QCOMPARE(t.stored(7, "naz"), value);
        QCOMPARE(rowOf(fields, "naz"), 1);
        QCOMPARE(fields->item(1, 1)->text(), QString("C(%1)").arg(width));
    }

    void aTableInUseElsewhereIsNotChanged()
    {
        Table t;
        engine::Workspace other("SIPART");
        other.attach(t.path, "KUPCI");
        // The open cursor keeps the table in use until the test ends. The workspace's name,
        // SIPART, is what the refusal has to give as the holder.
        engine::Cursor open(other, "KUPCI", "KUPCI");
        app::tools::StructureEditor editor(t.path, t.prompter);
        chooseTable(editor, "KUPCI");
        test::typeAndTab(editor.findChild<QLineEdit*>("ime"), "opomba");
        typeNumber(editor.findChild<QSpinBox*>("sirina"), 10);
        click(editor, "dodaj");
        auto* fields = editor.findChild<QTableWidget*>("polja");
        chooseField(fields, rowOf(fields, "naz"));
        typeNumber(editor.findChild<QSpinBox*>("novaSirina"), 30);
        click(editor, "spremeni");
        // One message for the new field and one for the new width: the first refusal leaves the
        // editor usable for the second attempt.
        QCOMPARE(t.prompter.kinds(), (QStringList{"message", "message"}));
        QCOMPARE(t.prompter.shown[0].title, QString("Napaka"));
        QCOMPARE(t.prompter.shown[0].icon, app::Icon::Stop);
        QVERIFY2(t.prompter.shown[0].text.contains("SIPART"), qPrintable(t.prompter.shown[0].text)); // who holds it
        QCOMPARE(t.def().fields.size(), 3);
        QCOMPARE(t.def().field("naz").width, 20);
    }

    void theGridFetchesPagesAndHidesDeletedRows()
    {
        Table t;
        app::tools::TableGridWindow window(t.path, t.prompter);
        chooseTable(window, "KUPCI");
        app::tools::TableCursorModel* model = window.model();
        QCOMPARE(model->columnCount(), 3);
        // The first page is full although record 2 is hidden, so a page counts visible rows and
        // not records.
        QCOMPARE(model->rowCount(), app::tools::TableCursorModel::PageRows);
        QVERIFY(model->canFetchMore({}));
        while (model->canFetchMore({}))
            model->fetchMore({});
        QCOMPARE(model->rowCount(), Rows - static_cast<int>(deletedRows.size()));
        QList<std::int64_t> recnos;
        for (int row = 0; row < model->rowCount(); ++row)
            recnos << model->recnoAt(row);
        for (std::int64_t deleted : deletedRows)
            QVERIFY(!recnos.contains(deleted));
        QCOMPARE(recnos.first(), 1);
        QCOMPARE(recnos.last(), Rows - 1);
        QVERIFY(std::is_sorted(recnos.begin(), recnos.end()));
        QCOMPARE(model->data(model->index(1, 1), Qt::DisplayRole).toString(), QString("KUPEC 3"));
        QCOMPARE(model->data(model->index(1, 2), Qt::DisplayRole).toString(), QString("3.00"));
    }

    void anEditedCellIsStored_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("text") << 1 << "NOVI KUPEC" << QString("NOVI KUPEC").leftJustified(20) << false;
        QTest::newRow("number") << 2 << "12.5" << "12.50" << false;
        // The refused value must leave record 1 at the 1.00 it was built with and bring exactly
        // one message, while 12.5 above is accepted and filled out to two decimals.
        QTest::newRow("not a number") << 2 << "veliko" << "1.00" << true;
    }
    void anEditedCellIsStored()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        Table t;
        app::tools::TableGridWindow window(t.path, t.prompter);
        chooseTable(window, "KUPCI");
        app::tools::TableCursorModel* model = window.model();
        // Grid row 0 is record 1, which isn't deleted, so the file is read back at record 1.
        editCell(window.grid(), 0, column, typed);
        QCOMPARE(t.stored(1, column == 1 ? "naz" : "znesek"), stored);
        QCOMPARE(model->data(model->index(0, column), Qt::DisplayRole).toString(), stored.trimmed());
        QCOMPARE(t.prompter.kinds(), refused ? QStringList{"message"} : QStringList());
        // The rows around it are untouched.
        QCOMPARE(t.stored(3, "naz"), QString("KUPEC 3").leftJustified(20));
    }

    void theMenuOpensTheToolsOnTheChosenFile_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("window");
        QTest::newRow("Spremeni strukturo") << "Spremeni strukturo" << "SPREMENI_STRUKTURO";
        QTest::newRow("Spremeni tabelo") << "Spremeni tabelo" << "SPREMENI_TABELO";
    }
    void theMenuOpensTheToolsOnTheChosenFile()
    {
        QFETCH(QString, bar);
        QFETCH(QString, window);
        Table t;
        app::Session session;
        session.sto_up = 5;
        app::MainWindow main(session, t.prompter);
        app::FormRegistry forms;
        auto* menu = new app::MainMenu(main, forms);
        QAction* action = nullptr;
        for (QAction* pad : menu->menuBar()->actions())
            if (pad->menu())
                for (QAction* a : pad->menu()->actions())
                    if (a->text() == bar)
                        action = a;
        QVERIFY(action && action->isEnabled());
        main.show();
        test::chooseFromMenu(menu->menuBar(), action); // the file choice cancelled
        QVERIFY(main.workspace()->subWindowList().isEmpty());
        // With a path waiting in the queue the same menu choice now returns a file; the first time
        // the queue was empty, which counts as a cancel.
        t.prompter.files.enqueue(t.path);
        test::chooseFromMenu(menu->menuBar(), action);
        QCOMPARE(t.prompter.kinds(), (QStringList{"openFile", "openFile"}));
        const QList<QMdiSubWindow*> open = main.workspace()->subWindowList();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->widget()->objectName(), window);
        main.workspace()->closeAllSubWindows();
    }
};

GK_FORM_TEST_MAIN(TableToolsTest)
#include "TableTools_test.moc"
