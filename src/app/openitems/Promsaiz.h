#pragma once

#include "app/openitems/Safilter.h"

#include <memory>

namespace gk::app::reports {
class ReportOutputs;
struct ReportRequest;
}

namespace gk::app {

// PROMSAIZ, "Izpisi saldakonti": the open-item printouts chosen and limited in the filter
// dialog. It adds "Izpis IOP" and the ageing report to the class's choices, builds the row
// condition from the bounds and runs the chosen report to the preview or the printer.
class Promsaiz : public Safilter {
    Q_OBJECT
public:
    explicit Promsaiz(MainWindow& main, QWidget* parent = nullptr);

    // The printer choice the buttons' reports use; the program's dialogs unless set.
    void setReportOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }
    // The report of each choice, in the order the dialog shows them.
    static QStringList reportNames();

protected:
    void pregled() override;
    void natisni() override;

private:
    reports::ReportRequest request() const;

    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
