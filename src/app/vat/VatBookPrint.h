#pragma once

#include "domain/vat/VatBook.h"
#include "report/VatBookReports.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class ChoiceList;
class MainWindow;

namespace reports {
class ReportOutputs;
}

// The print dialogs of the VAT books (KNJIGAPRIZ, KNJIGAIRIZ, KNJIGAPREUIZ, KNJIGAIREUIZ,
// KNJIGAUVIZ): the bounds of the printout and its output. The domestic books and the import
// book mark what a printout sent to the printer covered; a cancelled printer choice, a refused
// report and a preview mark nothing. The EU books keep no printed flag, so their box
// "Izpis samo neizpisanih knjižb" is shown but cannot be ticked: it could only ever print the
// whole book while seeming to print part of it.
class VatBookPrint : public QDialog {
    Q_OBJECT
public:
    // `workspace` is the book form's, with KPI attached; `periods` its cursor on KPI's OBDO.
    VatBookPrint(MainWindow& main, domain::VatBook book, engine::Workspace& workspace, engine::Cursor& periods,
                 QWidget* parent = nullptr);
    ~VatBookPrint() override;

    void setReportOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

    report::VatPrintBounds bounds() const;
    QString reportName() const;
    // The report over the entries that pass the bounds, to the preview or, after the printer
    // choice, to the printer; a printout sent marks its entries printed in one transaction.
    // False when nothing was sent.
    bool output(bool print);

    QLineEdit* numberFrom() const { return m_numberFrom; }
    QLineEdit* numberTo() const { return m_numberTo; }
    QLineEdit* dateFrom() const { return m_dateFrom; }
    QLineEdit* dateTo() const { return m_dateTo; }
    ChoiceList* periodFrom() const { return m_periodFrom; }
    ChoiceList* periodTo() const { return m_periodTo; }
    QCheckBox* onlyUnprinted() const { return m_unprinted; }
    QCheckBox* oldLayout() const { return m_old; }
    QPushButton* pregledButton() const { return m_pregled; }
    QPushButton* natisniButton() const { return m_natisni; }
    QPushButton* vReduButton() const { return m_vRedu; }

signals:
    // Entries were marked printed.
    void marked();

private:

    MainWindow& m_main;
    domain::VatBook m_book;
    engine::Workspace& m_workspace;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
    QLineEdit* m_numberFrom = nullptr;
    QLineEdit* m_numberTo = nullptr;
    QLineEdit* m_dateFrom = nullptr;
    QLineEdit* m_dateTo = nullptr;
    ChoiceList* m_periodFrom = nullptr;
    ChoiceList* m_periodTo = nullptr;
    QCheckBox* m_unprinted = nullptr;
    QCheckBox* m_old = nullptr;
    QPushButton* m_pregled = nullptr;
    QPushButton* m_natisni = nullptr;
    QPushButton* m_vRedu = nullptr;
};

} // namespace gk::app
