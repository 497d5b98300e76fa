/*
 * Drives a two-list mover through its widgets and then reads both lists back in order. Entries are
 * marked with simulated mouse clicks and moved by button, double click or drop; keysMarkAll covers
 * marking from the keyboard. The other tests start from prepare, which itself marks and moves, so
 * a break in those steps shows up in several tests at once. QtTest calls a function ending in
 * _data first and then runs its partner once per row, each time on a new Mpmover. The expected
 * lists keep one rule: moved entries go to the end of the other list, in the order they had in
 * their own.
 */
#include "app/framework/MoverList.h"
#include "app/framework/Mpmover.h"
#include "UserInput.h"

#include <QMimeData>
#include <QPushButton>
#include <QtTest>

using namespace gk;

namespace {

// Walks the rows from top to bottom, so the result is in list order, not in the order of the
// clicks. With nothing marked it is empty.
QStringList marked(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            entries << list->item(i)->text();
    return entries;
}

// Source A C E, selected B D: B and D were marked and moved with ">".
// Marks the entries with the mouse: a click on the first, CTRL+click on the others; none
// marked is a click on the first entry and a CTRL+click that unmarks it again.
void mark(QListWidget* list, const QStringList& entries)
{
    test::activate(list);
    // The item's rectangle is in viewport coordinates, so the click has to go to the viewport and
    // not to the list widget.
    const auto click = [list](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    };
    bool first = true;
    for (int i = 0; i < list->count(); ++i)
        if (entries.contains(list->item(i)->text())) {
            // A plain click drops whatever was marked before, so the first match starts afresh.
            // The later ones need CTRL to add to it.
            click(i, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    // first is still true when no entry matched. An empty list has no row 0 to click, hence the
    // count check.
    if (first && list->count() > 0) {
        click(0, Qt::NoModifier);
        click(0, Qt::ControlModifier);
    }
    // Both sides are sorted because callers may name entries in a different order: {"E", "A"}
    // comes back from marked as A, E.
    QStringList wanted = entries;
    wanted.sort();
    QStringList shown = marked(list);
    shown.sort();
    QCOMPARE(shown, wanted);
}

// Leaves source A, C, E and selected B, D. The expected lists of the tests that call this are
// built on that state.
void prepare(app::Mpmover& mover)
{
    mover.setSource({"A", "B", "C", "D", "E"});
    mark(mover.sourceList(), {"B", "D"});
    test::clickButton(mover.addSelectedButton());
}

} // namespace

class MoverTest : public QObject {
    Q_OBJECT
private slots:
    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QStringList>("markedInSource");
        QTest::addColumn<QStringList>("markedInSelected");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("selected");
        // E is named before A, yet A is added first: the move follows list order. B, D are already
        // there, so the result is B, D, A, E.
        QTest::newRow(">") << ">" << "Add Selected Items" << QStringList{"E", "A"} << QStringList{}
                           << QStringList{"C"} << QStringList{"B", "D", "A", "E"};
        QTest::newRow(">>") << ">>" << "Add All Items" << QStringList{} << QStringList{} << QStringList{}
                            << QStringList{"B", "D", "A", "C", "E"};
        // D leaves the selected list but does not return to its old place between C and E; it goes
        // to the end.
        QTest::newRow("<") << "<" << "Remove Selected Items" << QStringList{} << QStringList{"D"}
                           << QStringList{"A", "C", "E", "D"} << QStringList{"B"};
        QTest::newRow("<<") << "<<" << "Remove All Items" << QStringList{} << QStringList{}
                            << QStringList{"A", "C", "E", "B", "D"} << QStringList{};
        // With nothing marked the button changes nothing, so both lists stay as prepare left them.
        QTest::newRow("> with nothing marked") << ">" << "Add Selected Items" << QStringList{} << QStringList{}
                                               << QStringList{"A", "C", "E"} << QStringList{"B", "D"};
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QString, tooltip);
        QFETCH(QStringList, markedInSource);
        QFETCH(QStringList, markedInSelected);
        QFETCH(QStringList, source);
        QFETCH(QStringList, selected);
        app::Mpmover mover;
        prepare(mover);
        mark(mover.sourceList(), markedInSource);
        mark(mover.selectedList(), markedInSelected);
        QPushButton* b = nullptr;
        // The row names the button by its caption. If none has it, b stays null, and the check
        // below stops the test before b is used.
        for (QPushButton* candidate : mover.findChildren<QPushButton*>())
            if (candidate->text() == button)
                b = candidate;
        QVERIFY(b);
        QCOMPARE(b->toolTip(), tooltip);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(mover.source(), source);
        QCOMPARE(mover.selected(), selected);
    }

    void doubleClickMovesToTheEndOfTheOtherList_data()
    {
        QTest::addColumn<bool>("fromSource");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("selected");
        // Row 1 of A, C, E is C, which lands behind B, D. In the next case row 0 of B, D is B,
        // which lands behind A, C, E.
        QTest::newRow("from the source") << true << 1 << QStringList{"A", "E"} << QStringList{"B", "D", "C"};
        QTest::newRow("from the selected") << false << 0 << QStringList{"A", "C", "E", "B"} << QStringList{"D"};
    }
    void doubleClickMovesToTheEndOfTheOtherList()
    {
        QFETCH(bool, fromSource);
        QFETCH(int, row);
        QFETCH(QStringList, source);
        QFETCH(QStringList, selected);
        app::Mpmover mover;
        prepare(mover);
        mover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mover));
        QListWidget* list = fromSource ? mover.sourceList() : mover.selectedList();
        // The point is worked out once for both clicks. The first click may only mark: if it moved
        // C already, E would have slid under the point before the double click.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // The test library sends the double click alone; a real one follows a click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(mover.source(), source);
        QCOMPARE(mover.selected(), selected);
    }

    void keysMarkAll_data()
    {
        QTest::addColumn<bool>("inSource");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("all");
        // Each list has its own key: Shift+A marks the whole source list, Shift+? the whole
        // selected list. The rows with all set to false try the other list's key, or the letter
        // without Shift.
        QTest::newRow("source, Shift+A") << true << 'A' << true << true;
        QTest::newRow("source, A alone") << true << 'a' << false << false;
        QTest::newRow("source, Shift+?") << true << '?' << true << false;
        QTest::newRow("selected, Shift+?") << false << '?' << true << true;
        QTest::newRow("selected, Shift+A") << false << 'A' << true << false;
    }
    void keysMarkAll()
    {
        QFETCH(bool, inSource);
        QFETCH(char, key);
        QFETCH(bool, shift);
        QFETCH(bool, all);
        app::Mpmover mover;
        mover.setSource({"A", "B", "C"});
        // Moves A, B, C across, so that the selected list also holds three entries and the count
        // below fits both cases.
        if (!inSource)
            test::clickButton(mover.addAllButton());
        QListWidget* list = inSource ? mover.sourceList() : mover.selectedList();
        QTest::keyClick(list, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // When all is false this asks only that fewer than three are marked; one entry marked by
        // the key press still passes.
        QCOMPARE(marked(list).size() == 3, all);
    }

    void dropFromThePartnerMovesTheMarkedEntries_data()
    {
        QTest::addColumn<bool>("ontoSelected");
        QTest::addColumn<bool>("fromPartner");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("onto the selected list") << true << true << QStringList{"C", "E"}
                                                << QStringList{"B", "D", "A"};
        QTest::newRow("onto the source list") << false << true << QStringList{"A", "C", "E", "D"}
                                              << QStringList{"B"};
        // The target holds the same marks as in the first row, but the drag names a list outside
        // this mover, so nothing may move.
        QTest::newRow("a drag from elsewhere") << true << false << QStringList{"A", "C", "E"}
                                               << QStringList{"B", "D"};
    }
    void dropFromThePartnerMovesTheMarkedEntries()
    {
        QFETCH(bool, ontoSelected);
        QFETCH(bool, fromPartner);
        QFETCH(QStringList, source);
        QFETCH(QStringList, selected);
        app::Mpmover mover;
        app::MoverList stranger(app::MoverList::Role::Source);
        prepare(mover);
        // Both lists have a mark, so a drop that moved entries in the wrong direction, or in both,
        // would show in the result.
        mark(mover.sourceList(), {"A"});
        mark(mover.selectedList(), {"D"});
        app::MoverList* target = ontoSelected ? mover.selectedList() : mover.sourceList();
        app::MoverList* from = ontoSelected ? mover.sourceList() : mover.selectedList();
        QMimeData mime;
        // The payload is the address of the list the drag started from, written as decimal text.
        // The list must stay alive until both events have been handled.
        mime.setData(app::MoverList::MimeType,
                     QByteArray::number(reinterpret_cast<quintptr>(fromPartner ? from : &stranger)));
        // QTest cannot drag (a drag runs its own event loop): the drop's events are sent.
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        QCOMPARE(enter.isAccepted(), fromPartner);
        // The drop is sent even after a refused entry, so the target has to turn down the foreign
        // payload here as well.
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &drop);
        QCOMPARE(mover.source(), source);
        QCOMPARE(mover.selected(), selected);
    }

    void setSourceStartsAgain()
    {
        app::Mpmover mover;
        prepare(mover);
        mover.setSource({"X", "Y"});
        // The extra parentheses keep the preprocessor from splitting the braced list into macro
        // arguments at its comma.
        QCOMPARE(mover.source(), (QStringList{"X", "Y"}));
        QVERIFY(mover.selected().isEmpty());
    }
};

GK_FORM_TEST_MAIN(MoverTest)
#include "Mover_test.moc"
