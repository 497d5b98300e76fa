#pragma once

#include "app/ledger/Gkfilter.h"
#include "app/report/ReportRunner.h"

namespace gk::app {

// PROMGKIZ, "Izpisi glavne knjige": the ledger filter with "Bruto bilanca" and "Konto kartice
// s saldi" besides the class's choices. "Pregled" previews the chosen report, "Natisni" prints
// it after the printer choice, both over the lines the bounds admit.
class Promgkiz : public Gkfilter {
    Q_OBJECT
public:
    explicit Promgkiz(MainWindow& main);

    // The report, its rows and form as the dialog stands.
    reports::ReportRequest request() const;
    // Where printing asks for the printer (tests answer it themselves).
    void setOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

protected:
    void pregled() override;
    void natisni() override;

private:
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
