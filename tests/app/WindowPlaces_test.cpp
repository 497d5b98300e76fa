// Forms open where they were left: the place, size and column widths kept in gkres.

#include "DemoSession.h"
#include "FrameworkFixture.h"
#include "UserInput.h"
#include "app/framework/Grid.h"
#include "app/framework/WindowPlaces.h"
#include "app/posting/Prom.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QtTest>

using namespace gk;

namespace {

// A resource table of its own, watched for the test's windows.
struct Places {
    // The order of these members matters: path is built from dir and places opens path, and on
    // destruction the watcher goes before its directory is removed.
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath("gkres.db");
    std::unique_ptr<app::WindowPlaces> places;
    Places()
    {
        domain::createResourceTable(path);
        places = std::make_unique<app::WindowPlaces>(path);
    }
    // The rows of gkres as the sqlite tool would read them: type, id, name, data.
    QStringList rows() const
    {
        // A workspace of its own reads the file again, so the list shows what was stored and not
        // what places holds in memory.
        engine::Workspace ws;
        ws.attach(path, "gkres");
        engine::Cursor c(ws, "gkres", "gkres");
        QStringList list;
        for (bool on = c.first(); on; on = c.next())
            list << c.text("type").trimmed() + '|' + c.text("id").trimmed() + '|' + c.text("name") + '|'
                        + c.text("data");
        return list;
    }
};

// The MDI child window is the direct parent of the form it holds. The result is null when the form
// has no parent or one of another type.
QMdiSubWindow* subOf(QWidget* w)
{
    return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

} // namespace

// Tests that need kept places declare Places first: it then exists before any window opens, and is
// destroyed after the shell or session that owns the windows.
class WindowPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void aFormComesBackWhereItWasLeft()
    {
        Places places;
        test::FrameworkDatabase db;
        test::FrameworkShell shell;
        test::FrameworkForm* form = shell.openForm(db.path);
        const QRect left(40, 30, 420, 300);
        shell.subOf(form)->setGeometry(left);
        // Closing is what writes the place; the test never calls the store itself.
        QVERIFY(shell.subOf(form)->close());
        QApplication::processEvents();
        const QStringList rows = places.rows();
        QCOMPARE(rows.size(), 1);
        // The row's type is WINDOW and both id and name are the form's SIARTI. Of the data only
        // the opening brace is compared, as the geometry is checked by opening the form again.
        QVERIFY2(rows[0].startsWith("WINDOW|SIARTI|SIARTI|{"), qPrintable(rows[0]));

        form = shell.openForm(db.path);
        QCOMPARE(shell.subOf(form)->geometry(), left);
        // Closed again elsewhere: the one row follows.
        shell.subOf(form)->setGeometry(QRect(10, 12, 380, 280));
        QVERIFY(shell.subOf(form)->close());
        QCOMPARE(places.rows().size(), 1);
        form = shell.openForm(db.path);
        QCOMPARE(shell.subOf(form)->geometry(), QRect(10, 12, 380, 280));
    }

    void aPlaceOffTheAreaIsBroughtBackIntoIt_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("far right and below") << QRect(5000, 4000, 420, 300);
        QTest::newRow("above and left") << QRect(-900, -700, 420, 300);
        QTest::newRow("larger than the area") << QRect(0, 0, 5000, 4000);
    }
    void aPlaceOffTheAreaIsBroughtBackIntoIt()
    {
        QFETCH(QRect, stored);
        Places places;
        // Saved straight through the store, so the rectangle can be one that no user could have
        // left a window at.
        places.places->store().save("SIARTI", {stored, false, {}});
        test::FrameworkDatabase db;
        test::FrameworkShell shell;
        test::FrameworkForm* form = shell.openForm(db.path);
        const QRect room = shell.main.workspace()->viewport()->rect();
        const QRect shown = shell.subOf(form)->geometry();
        QVERIFY2(room.contains(shown), qPrintable(QString("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // Moving a window back must not shrink it without need. boundedTo takes the smaller width
        // and the smaller height, so 420 x 300 stays as it is in an area at least that large,
        // while 5000 x 4000 becomes the size of the area.
        QCOMPARE(shown.size(), stored.size().boundedTo(room.size()));
    }

    // The journal's grids keep the widths the user gave their columns.
    void columnWidthsComeBack()
    {
        Places places;
        test::DemoSession d;
        d.window->resize(1366, 720);
        d.window->show();
        auto* form = new app::Prom(*d.window);
        form->open();
        QHeaderView* header = form->linesGrid()->horizontalHeader();
        header->resizeSection(2, 155); // the account column, as the user drags its edge
        QVERIFY(subOf(form)->close());
        QApplication::processEvents();

        // A second form object: its 155 can only come from what closing the first one stored.
        form = new app::Prom(*d.window);
        form->open();
        QCOMPARE(form->linesGrid()->horizontalHeader()->sectionSize(2), 155);
        // The same column number in the form's other grid must not pick up the width, which shows
        // that widths are kept for each grid apart.
        QVERIFY(form->openItemsGrid()->horizontalHeader()->sectionSize(2) != 155);
    }

    // Browsing, the journal's grids are there to be read: enabled, scrolled by keys, never edited.
    void journalGridsAreReadableWhileBrowsing()
    {
        test::DemoSession d;
        d.window->resize(1366, 720);
        d.window->show();
        auto* form = new app::Prom(*d.window);
        form->open();
        QApplication::processEvents();
        test::clickToolbar(*d.window, app::NavButton::First);
        QVERIFY(!form->isEditing());
        QTableView* lines = form->linesGrid();
        // The Down key below needs a second row to move to.
        QVERIFY(lines->model()->rowCount() > 1);
        for (QTableView* grid : {lines, form->openItemsGrid()}) {
            QVERIFY(grid->isEnabled());
            QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        const QModelIndex first = lines->model()->index(0, 6);
        test::activate(lines);
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(first).center());
        // A double click is a usual way into a cell editor, so it is tried as well as the single
        // click and, further down, F2.
        QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(first).center());
        // The starting row is checked first, or row 1 after the Down key would not prove that the
        // key moved it.
        QCOMPARE(lines->currentIndex().row(), 0);
        QTest::keyClick(lines, Qt::Key_Down);
        QCOMPARE(lines->currentIndex().row(), 1);
        QTest::keyClick(lines, Qt::Key_F2); // the edit key opens no editor
        QVERIFY(!lines->indexWidget(lines->currentIndex()));
        // The check above covers the current cell only. This one searches everything below the
        // grid, so an editor left open on row 0 by the double click would be found too.
        QVERIFY(!lines->findChild<QLineEdit*>());
    }
};

GK_FORM_TEST_MAIN(WindowPlacesTest)
#include "WindowPlaces_test.moc"
