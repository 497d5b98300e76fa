#pragma once

class QString;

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
// Opens it as the menu would; false when it is not available to the user or did not open.
bool openCodeListForm(const QString& name, MainWindow& window);

} // namespace gk::app
