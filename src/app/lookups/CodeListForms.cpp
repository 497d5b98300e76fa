#include "app/lookups/CodeListForms.h"

#include "app/shell/FormRegistry.h"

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

bool codeListFormAvailable(const QString& name)
{
    return registry && registry->contains(name);
}

bool openCodeListForm(const QString& name, MainWindow& window)
{
    return codeListFormAvailable(name) && registry->open(name, window);
}

} // namespace gk::app
