#include "app/lookups/CodeListForms.h"

#include "app/framework/Mkfform.h"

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

QString addThroughCodeListForm(const QString& name, MainWindow& window, QWidget* over, const FormHostRunner& runner)
{
    if (!codeListFormAvailable(name, window.session().sto_up))
        return {};
    QWidget* built = registry->create(name, window);
    auto* form = qobject_cast<Mkfform*>(built);
    if (!form) {
        delete built; // every code list is a record form; anything else has nothing to add with
        return {};
    }
    FormHost host(*form, over);
    if (runner)
        runner(host);
    else
        host.exec();
    return host.storedCode();
}

} // namespace gk::app
