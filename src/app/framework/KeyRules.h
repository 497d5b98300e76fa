#pragma once

class QApplication;
class QWidget;

namespace gk::app {

// The program's one rule for keys, the same in every form and dialog; the program installs it
// at start and the form tests through the same call:
// - an access key (Alt+letter) of an enabled button of the form or dialog that has the focus
//   presses that button, before any pad of the menu bar with the same letter ("Dodaj" Alt+D
//   before "DDV", "Protiknj" Alt+P before "Pomoč");
// - a key bound to an enabled shortcut of the window (the record pads' keys, the menu's hot
//   keys) reaches it from a text field too, before the field's own binding of the key
//   (CTRL+U is "Razveljavi vnos", not "clear the line");
// - Enter in a one-line field leaves it as Tab does, since a field is left only by Enter, Tab
//   or the mouse. Not where Enter means something of its own: a field marked keepOwnEnter (a
//   search box, the command line), a spin box or drop-down list, and Qt's stock dialogs.
//   A button with the focus is pressed by Enter as always.
void installKeyRules(QApplication& app);

// Enter in this field does what the field itself does with it.
void keepOwnEnter(QWidget* field);

} // namespace gk::app
