#pragma once

class QWidget;

namespace gk::app {

// A widget marked this way (and everything inside it) keeps its enabled state when a record
// form switches between browsing and editing. The account lookup field marks itself so, and
// so does the two-list mover, whose buttons must work while the form browses and prints.
void keepStateOnSwitch(QWidget* widget);
bool keepsStateOnSwitch(const QWidget* widget);

// Enables or disables every data control inside `form`: line edits, check boxes, combo boxes,
// text and memo edits and push buttons. Grids stay enabled, to be scrolled and read, and take
// edits only while the form edits. Other kinds (labels, spin boxes, list boxes, page frames)
// keep their state, and so do the parts inside a control.
void switchControls(QWidget* form, bool enabled);

} // namespace gk::app
