#pragma once

#include "app/framework/FormHost.h"

class QString;
class QWidget;

namespace gk::app {

class FormRegistry;
class MainWindow;

// The forms the add buttons of the search dialogs open (SIKOPL, SIPART, SIARTI), found by
// name in the program's form registry. A form that is not registered, or whose menu gate the
// user's level does not pass, leaves its button disabled; so does every button until the
// registry is named here.
void setCodeListForms(const FormRegistry* registry);
// The registry is going away: the buttons forget it, unless another has been named since.
void forgetCodeListForms(const FormRegistry* registry);
bool codeListFormAvailable(const QString& name, int sto_up);
// The add button: the code list's form in a FormHost over `over`, modal, so that it can be used
// at once whatever dialog asked (a search opened from an entry dialog). Returns the code on
// screen when it closed if it stored a row meanwhile; empty otherwise, and when the form is
// not available to the user or did not open.
QString addThroughCodeListForm(const QString& name, MainWindow& window, QWidget* over,
                               const FormHostRunner& runner = {});

} // namespace gk::app
