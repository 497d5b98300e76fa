#pragma once

#include "app/codelists/CodeListForm.h"

class QLineEdit;

namespace gk::app {

class ChoiceList;

// SIUPOR, the users (UPOR) with their access levels. The password is never shown nor
// stored as typed: a password typed anew is stored as its hash only, and a field left
// empty keeps the stored one.
class Siupor : public CodeListForm {
    Q_OBJECT
public:
    explicit Siupor(MainWindow& main);

    QLineEdit* passwordEdit() const { return m_password; }
    ChoiceList* levelList() const { return m_level; }

    void refresh() override;

protected:
    std::optional<domain::Refusal> checkBeforeStore() override;
    void beforeStore() override;

private:
    QLineEdit* m_password = nullptr;
    ChoiceList* m_level = nullptr;
};

} // namespace gk::app
