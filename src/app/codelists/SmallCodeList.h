#pragma once

#include "app/codelists/CodeListForm.h"

namespace gk::app {

// The three small code lists SISTM (cost centres), SIVALU (payment terms) and SIOBDO
// (periods): one form, three setups. Periods have no primary key; their codes are kept
// unique by counting before the new row is written.
class SmallCodeList : public CodeListForm {
    Q_OBJECT
public:
    enum class Kind { Stm, Valu, Obdo };
    SmallCodeList(MainWindow& main, Kind kind);

    Kind kind() const { return m_kind; }

    // Periods: a deletion is copied to the VAT books' list at once.
    void deleteRecord() override;

protected:
    std::optional<domain::Refusal> checkBeforeStore() override;
    // Periods: stored together with the VAT books' copy, in one transaction.
    engine::StoreResult storeTable() override;

private:
    Kind m_kind;
    engine::Cursor* m_counting = nullptr; // OBDO only
};

} // namespace gk::app
