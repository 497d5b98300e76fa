#pragma once

#include "app/codelists/ChoiceList.h"
#include "app/codelists/CodeListForm.h"
#include "app/shell/FormRegistry.h"

class QCheckBox;

namespace gk::app {

class IsciKon;

// SIKOPL, the chart of accounts (KOPL). Its "Konto" is an account lookup bound to the form's
// variable `nekaj`, usable while browsing and editing: an existing code jumps to that account,
// a new one is offered for adding ("Želiš dodati zapis ?"). The caption is the account's name.
class Sikopl : public CodeListForm {
    Q_OBJECT
public:
    explicit Sikopl(MainWindow& main);

    void newRecord() override;
    void refresh() override;

    IsciKon* konto() const { return m_konto; }
    ChoiceList* syntheticList() const { return m_synthetic; }
    QCheckBox* flagBox(const QString& field) const;
    const QString& nekaj() const { return m_nekaj; }

protected:
    std::optional<domain::Refusal> checkBeforeStore() override;

private:
    // The lookup's `valid`: a code not found is offered for adding.
    bool kontoValid();
    QList<ChoiceList::Entry> syntheticAccounts();

    QString m_nekaj;
    IsciKon* m_konto = nullptr;
    ChoiceList* m_synthetic = nullptr;
    engine::Cursor* m_sikopl = nullptr;
};

// SIKOPL's entry in the form registry. The search dialogs open their code-list forms through
// the same registry, so it is named to them here, and forgotten when the registry goes.
FormRegistry::Factory sikoplEntry(const FormRegistry& registry);

} // namespace gk::app
