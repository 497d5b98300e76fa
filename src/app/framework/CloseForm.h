#pragma once

class QWidget;

namespace gk::app {

// Closes a form that ends by itself: the child window of the main window's area that holds
// it, when it has one (closing only the form would leave its empty frame), else the form.
void closeForm(QWidget* form);

} // namespace gk::app
