#pragma once

#include "app/framework/RecordFlags.h"

#include <QKeySequence>
#include <QList>
#include <array>

class QAction;
class QMenu;
class QMenuBar;

namespace gk::app {

class MainWindow;

// The record pads "Uredi" and "Premiki" as they were put on the menu bar.
struct RecordPads {
    QMenu* uredi = nullptr;
    QMenu* premiki = nullptr;
    // The "Premiki" bar that clicks each toolbar button; none for Delete and Preview.
    std::array<QAction*, allNavButtons.size()> bars{};
    QAction* zapriOkno = nullptr;

    QAction* bar(NavButton b) const { return bars[static_cast<std::size_t>(b)]; }
};

// A bar of "Premiki" that clicks a toolbar button, and its key.
struct PremikiBar {
    const char* text;
    QKeySequence key;
    NavButton button;
};
// The bars in the pad's order, in groups that separators part. A form hosted in a window of
// its own (FormHost) takes the same keys there.
QList<QList<PremikiBar>> premikiBars();

// Appends "Uredi" and "Premiki" to the menu bar, after the pads already on it (the main menu
// calls this once its own pads are in place). Each "Premiki" bar is enabled exactly while its
// toolbar button is, and choosing it clicks the button; the toolbar is created here when the
// start-up has not made it yet.
//
// CTRL+U is "Razveljavi vnos" here and "Uporabniki" in the main menu. While "Razveljavi vnos"
// is enabled (a record form is active and its Undo button is enabled) it has the key, and
// every action already on the bar that is bound to CTRL+U gives the key up; while it is
// disabled they have it back.
RecordPads appendRecordPads(QMenuBar* menuBar, MainWindow& main);

} // namespace gk::app
