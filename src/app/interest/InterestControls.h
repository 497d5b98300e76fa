#pragma once

#include "domain/interest/InterestCalc.h"

#include <QDate>
#include <QString>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace gk::app {

class DateInput;
class MainWindow;
class Prompter;

namespace reports {
class ReportOutputs;
}

// The controls both interest forms share: the calculation date and the three method buttons
// (the conformal one chosen at start).
class InterestControls {
public:
    InterestControls(QWidget* parent, Prompter& prompter);

    QWidget* dateRow() const { return m_dateRow; }
    QWidget* methodBox() const { return m_methods; }
    QLineEdit* dateField() const { return m_date; }
    QAbstractButton* methodButton(domain::InterestMethod method) const;
    domain::InterestMethod method() const;
    QDate date() const;

private:
    QWidget* m_dateRow;
    QWidget* m_methods;
    QLineEdit* m_date;
    DateInput* m_dateInput;
    QAbstractButton* m_buttons[3];
};

// The report `obresti` over what OBRESTI holds, on screen or on the printer the user chooses.
void previewObresti(MainWindow& main);
void printObresti(MainWindow& main, std::shared_ptr<reports::ReportOutputs> outputs = nullptr);

// Tells the user which general-interest lines had no value date and were left out.
void reportLinesWithoutValueDate(Prompter& prompter, const domain::InterestResult& result);

} // namespace gk::app
