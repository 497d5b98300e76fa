#pragma once

#include "app/framework/Mkfform.h"

#include <functional>
#include <memory>

class QPushButton;
class QTableView;

namespace gk::app {

class CursorTableModel;
class InterestControls;
class Obrevnoss;

namespace reports {
class ReportOutputs;
}

// OBREVNOS, general interest: the lines of OBREVNOS (held exclusively while the form is
// open), added through "Vnos prometa" and deleted one by one or all at once; "Izračunaj
// obresti" charges each line on its own and writes the result into OBRESTI.
class Obrevnos : public Mkfform {
    Q_OBJECT
public:
    explicit Obrevnos(MainWindow& main);
    ~Obrevnos() override;

    void deleteRecord() override {}
    void pregled() override;
    void tisk() override;
    void refresh() override;

    InterestControls& controls() const { return *m_controls; }
    QPushButton* calculateButton() const { return m_calculate; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QTableView* linesGrid() const { return m_grid; }

    // How "Dodaj" runs its dialog: exec() unless told otherwise (tests act as the user would).
    using EntryRunner = std::function<void(Obrevnoss&)>;
    void setEntryRunner(EntryRunner runner) { m_runner = std::move(runner); }
    void setOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

private:
    void calculate();
    void addLine();
    void deleteLine();
    void deleteAll();
    bool confirmed();

    engine::Cursor* m_lines = nullptr;
    engine::Cursor* m_part = nullptr;
    engine::Cursor* m_stm = nullptr;
    engine::Cursor* m_obdo = nullptr;
    engine::Cursor* m_obre = nullptr;
    CursorTableModel* m_model = nullptr;
    std::unique_ptr<InterestControls> m_controls;
    QPushButton* m_calculate = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QTableView* m_grid = nullptr;
    EntryRunner m_runner;
    bool m_entering = false; // "Vnos prometa" is open on the new line
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
