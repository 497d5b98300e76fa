#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace gk::app {

class DateInput;
class MainWindow;

namespace reports {
class ReportOutputs;
}

// KNJIGADDV, "Izpis obrazca za DDV": the first and the last day of the period under "Datum
// obračuna"; "Pregled" previews the return `knjigaddv`, "Natisni" prints it after the printer
// choice, and either closes the dialog. An empty or reversed period is refused first, with the
// cursor put in the box concerned.
class Knjigaddv : public QDialog {
    Q_OBJECT
public:
    explicit Knjigaddv(MainWindow& main);
    ~Knjigaddv() override;

    QLineEdit* firstDateBox() const { return m_firstEdit; }
    QLineEdit* lastDateBox() const { return m_lastEdit; }
    QPushButton* pregledButton() const { return m_pregled; }
    QPushButton* natisniButton() const { return m_natisni; }
    // Where printing asks for the printer (tests answer it themselves).
    void setOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

private:
    void run(bool print);

    MainWindow& m_main;
    QLineEdit* m_firstEdit = nullptr;
    QLineEdit* m_lastEdit = nullptr;
    DateInput* m_first = nullptr;
    DateInput* m_last = nullptr;
    QPushButton* m_pregled = nullptr;
    QPushButton* m_natisni = nullptr;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
