#pragma once

#include "app/codelists/CodeListForm.h"

class QComboBox;

namespace gk::app {

// SIOBRE, the interest rates of OBRE in date order: the date of a row is typed only while it
// is new, and no two rows share one. The rate-period list is not bound to `vrsta`: it shows a
// stored row's period, keeps the entry last shown for a new row, and sets `vrsta` in the edit
// buffer as soon as an entry is chosen.
class Siobre : public CodeListForm {
    Q_OBJECT
public:
    explicit Siobre(MainWindow& main);

    QComboBox* periodList() const { return m_period; }
    void refresh() override;

protected:
    void fillNewRow() override;
    std::optional<domain::Refusal> checkBeforeStore() override;
    void beforeStore() override;

private:
    void periodChosen(int index);

    QComboBox* m_period = nullptr;
    engine::Cursor* m_counting = nullptr;
};

} // namespace gk::app
