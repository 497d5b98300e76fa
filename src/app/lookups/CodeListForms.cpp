#include "app/lookups/CodeListForms.h"

#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/users/AccessLevels.h"

namespace gk::app {

namespace {

const FormRegistry* registry = nullptr;

} // namespace

void setCodeListForms(const FormRegistry* forms)
{
    registry = forms;
}

void forgetCodeListForms(const FormRegistry* forms)
{
    if (registry == forms)
        registry = nullptr;
}

bool codeListFormAvailable(const QString& name, int sto_up)
{
    // The menu's own gate: no road into a code list passes below it.
    return registry && registry->contains(name) && domain::formGate(name).admits(sto_up);
}

bool openCodeListForm(const QString& name, MainWindow& window)
{
    return codeListFormAvailable(name, window.session().sto_up) && registry->open(name, window);
}

} // namespace gk::app
