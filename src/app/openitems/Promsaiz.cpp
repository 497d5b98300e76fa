/*
 * Turns the dialog's bounds, report choice and form into one ReportRequest, built afresh at each
 * press of a button, and has a ReportRunner preview or print it.
 */
#include "app/openitems/Promsaiz.h"

#include "app/report/ReportRunner.h"
#include "report/OpenItemReports.h"

#include <QDate>

namespace gk::app {

Promsaiz::Promsaiz(MainWindow& main, QWidget* parent) : Safilter(main, parent)
{
    setObjectName(QStringLiteral("PROMSAIZ"));
    addChoice(QStringLiteral("Izpis IOP"));
    addChoice(QStringLiteral("Starostna struktura odprtih postavk"));
}

// The position in this list is the choice's id, so its order must follow the dialog's buttons: the
// six class choices take 0 to 5, then "Izpis IOP" is 6 and gives saiop, and the ageing report is 7
// and gives sastarost.
QStringList Promsaiz::reportNames()
{
    return {QStringLiteral("sadnev"),   QStringLiteral("sakart"),   QStringLiteral("sapromet"),
            QStringLiteral("saodprte"), QStringLiteral("sazaprte"), QStringLiteral("saopomin"),
            QStringLiteral("saiop"),    QStringLiteral("sastarost")};
}

reports::ReportRequest Promsaiz::request() const
{
    const QString name = reportNames().value(choice());
    // The run's day decides what is overdue and how old an item is; the report prints it.
    const report::OpenItemData source = *report::openItemData(name, QDate::currentDate());
    reports::ReportRequest r;
    r.name = name;
    r.data = source.query;
    // The user's bounds are joined with the condition the report brings itself.
    r.condition = report::allOf(report::openItemCondition(bounds()), source.own);
    r.form = cumulative() ? report::Form::Summary : report::Form::Detailed;
    r.printHeadingOnce = name == u"sadnev" && !cumulative();
    return r;
}

void Promsaiz::pregled()
{
    reports::ReportRunner(mainWindow(), m_outputs).preview(request());
}

void Promsaiz::natisni()
{
    reports::ReportRunner(mainWindow(), m_outputs).print(request());
}

} // namespace gk::app
