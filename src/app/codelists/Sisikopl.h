#pragma once

#include "app/codelists/CodeListForm.h"

namespace gk::app {

class ChoiceList;

// SISIKOPL, the synthetic chart of accounts (SIKOPL of the ledger database), each placed in
// a position of the income statement (SIKOPLBU) and of the balance sheet (SIKOPLBS), which
// this form only offers for choice.
class Sisikopl : public CodeListForm {
    Q_OBJECT
public:
    explicit Sisikopl(MainWindow& main);

    ChoiceList* incomePositions() const { return m_bu; }
    ChoiceList* balancePositions() const { return m_bs; }

private:
    void fillPositions(ChoiceList* list, engine::Cursor& positions, const QString& code, const QString& name);

    ChoiceList* m_bu = nullptr;
    ChoiceList* m_bs = nullptr;
    engine::Cursor* m_buTable = nullptr;
    engine::Cursor* m_bsTable = nullptr;
};

} // namespace gk::app
