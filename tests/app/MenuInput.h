#pragma once

// A menu entry chosen as the user chooses it with the mouse: the pad clicked on the menu bar,
// then each submenu on the way, then the entry itself.

#include "UserInput.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace gk::test {

inline void chooseFromMenu(QMenuBar* bar, QAction* entry)
{
    QVERIFY(bar && entry);
    // The way from the bar down to the entry: the pad's action first, the entry last.
    QList<QAction*> way{entry};
    for (QAction* step = entry; !bar->actions().contains(step);) {
        QMenu* holder = nullptr;
        for (QObject* o : step->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o))
                holder = m;
        QVERIFY2(holder, qPrintable("no menu holds " + entry->text()));
        step = holder->menuAction();
        way.prepend(step);
    }
    activate(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(way.first()).center());
    for (int i = 1; i < way.size(); ++i) {
        QMenu* open = way[i - 1]->menu();
        QTRY_VERIFY(open->isVisible());
        QVERIFY2(way[i]->isEnabled(), qPrintable(way[i]->text() + " is disabled"));
        QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(way[i]).center());
    }
    QCoreApplication::processEvents();
}

} // namespace gk::test
