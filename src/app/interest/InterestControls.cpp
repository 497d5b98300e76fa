/*
 * Builds the date row and the method buttons that the two interest forms place in their own
 * layouts, and starts the report `obresti` for them. The widgets are children of the form passed
 * in, so the object holds plain pointers that are good only while that form lives. A form reads
 * date() and method() when it calculates; preview and print come later and read what the
 * calculation left in OBRESTI.
 */
#include "app/interest/InterestControls.h"

#include "app/framework/EntryInput.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/interest/InterestStore.h"
#include "report/InterestReports.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// The report runs on the session's connection, which opens OBRESTI (beside GK) the first time it is asked.
void attachToSession(MainWindow& main)
{
    // Without a workspace nothing is attached and the call returns quietly. The folder is taken
    // from the path of GK, since OBRESTI lies beside it.
    Session& s = main.session();
    if (s.workspace)
        domain::attachObresti(*s.workspace, QFileInfo(s.gkPath).absolutePath());
}

} // namespace

InterestControls::InterestControls(QWidget* parent, Prompter& prompter)
{
    m_dateRow = new QWidget(parent);
    auto* row = new QHBoxLayout(m_dateRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_date = new QLineEdit(m_dateRow);
    m_date->setObjectName(QStringLiteral("datum_obracuna"));
    m_dateInput = new DateInput(m_date, prompter);
    m_dateInput->setDate(QDate::currentDate());
    auto* label = new QLabel(QStringLiteral("Datum obračuna"), m_dateRow);
    label->setBuddy(m_date);
    row->addWidget(label);
    row->addWidget(m_date);
    row->addStretch(1);

    m_methods = new QWidget(parent);
    auto* column = new QVBoxLayout(m_methods);
    column->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(m_methods);
    // The position of a caption is the numeric value of its InterestMethod: methodButton() and
    // method() cast between the two, so captions and enumerators must keep the same order.
    const char* captions[] = {"Navadni obrestni račun", "Obrestno obrestni račun z relativno obrestno mero",
                              "Obrestno obrestni račun s konformno obrestno mero"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QRadioButton(QString::fromUtf8(captions[i]), m_methods);
        group->addButton(m_buttons[i]);
        column->addWidget(m_buttons[i], 0, Qt::AlignLeft);
    }
    m_buttons[2]->setChecked(true);
}

QAbstractButton* InterestControls::methodButton(domain::InterestMethod method) const
{
    return m_buttons[static_cast<int>(method)];
}

domain::InterestMethod InterestControls::method() const
{
    // The index of the checked button is cast back to the method; the conformal one is the answer
    // if none is checked.
    for (int i = 0; i < 3; ++i)
        if (m_buttons[i]->isChecked())
            return static_cast<domain::InterestMethod>(i);
    return domain::InterestMethod::Konformna;
}

QDate InterestControls::date() const
{
    return m_dateInput->date();
}

void previewObresti(MainWindow& main)
{
    // Attached before the request is run, because the report's query reads OBRESTI through the
    // session's workspace.
    attachToSession(main);
    reports::ReportRequest request;
    request.name = QStringLiteral("obresti");
    request.data = report::obrestiQuery();
    reports::ReportRunner(main).preview(request);
}

void printObresti(MainWindow& main, std::shared_ptr<reports::ReportOutputs> outputs)
{
    attachToSession(main);
    reports::ReportRequest request;
    request.name = QStringLiteral("obresti");
    request.data = report::obrestiQuery();
    reports::ReportRunner(main, std::move(outputs)).print(request);
}

void reportLinesWithoutValueDate(Prompter& prompter, const domain::InterestResult& result)
{
    // An empty notice means there is nothing to tell, and no box is shown.
    const QString notice = domain::withoutValueDateNotice(result);
    if (!notice.isEmpty())
        prompter.message(QStringLiteral("Obvestilo"), notice, Icon::Exclamation);
}

} // namespace gk::app
