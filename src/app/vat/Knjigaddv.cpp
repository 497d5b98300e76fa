#include "app/vat/Knjigaddv.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"
#include "app/framework/ReportButtons.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportPreview.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "domain/vat/VatReturn.h"
#include "report/VatReturnReport.h"
#include "schema/Files.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gk::app {

namespace {

// The run's folders and search path with a workspace of the return's own, KPI alone attached:
// the summary views read the period from their connection, so a preview left open keeps its
// own period's figures while another return is run.
std::unique_ptr<Session> returnSession(const Session& run)
{
    std::unique_ptr<Session> s = run.withOwnWorkspace(QStringLiteral("Izpis obrazca za DDV"));
    const QString kpi = schema::databaseFile(QFileInfo(run.gkPath).absolutePath(), schema::Database::Kpi);
    s->workspace->attach(kpi, schema::databaseName(schema::Database::Kpi));
    setit(*s->workspace);
    return s;
}

// Holds a preview's data for as long as the preview lives: a child is deleted after the
// preview's own members, so the rows' statement goes before its connection.
class SessionKeeper : public QObject {
public:
    SessionKeeper(std::unique_ptr<Session> session, QObject* owner) : QObject(owner), m_session(std::move(session)) {}

private:
    std::unique_ptr<Session> m_session;
};

} // namespace

Knjigaddv::Knjigaddv(MainWindow& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("KNJIGADDV"));
    setWindowTitle(QStringLiteral("Izpis obrazca za DDV"));
    auto* outer = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    outer->addLayout(dates);
    dates->addWidget(new QLabel(QStringLiteral("Datum obračuna"), this));
    m_firstEdit = new QLineEdit(this);
    m_lastEdit = new QLineEdit(this);
    m_firstEdit->setObjectName(QString::fromLatin1(domain::VatPeriodFirstField));
    m_lastEdit->setObjectName(QString::fromLatin1(domain::VatPeriodLastField));
    m_first = new DateInput(m_firstEdit, main.prompter());
    m_last = new DateInput(m_lastEdit, main.prompter());
    dates->addWidget(m_firstEdit);
    dates->addWidget(m_lastEdit);

    const ReportButtons buttons = reportButtons(*this, main.prompter(), [this] { run(false); }, [this] { run(true); });
    outer->addLayout(buttons.row);
    m_pregled = buttons.pregled;
    m_natisni = buttons.natisni;
    m_firstEdit->setFocus();
}

Knjigaddv::~Knjigaddv() = default;

void Knjigaddv::run(bool print)
{
    const domain::VatPeriod period{m_first->date(), m_last->date()};
    const auto refuse = [this](const domain::Refusal& refused) {
        m_main.prompter().message(QStringLiteral("Napaka"), refused.text, Icon::Stop);
        (refused.field == m_lastEdit->objectName() ? m_lastEdit : m_firstEdit)->setFocus(Qt::OtherFocusReason);
    };
    // Before the books are opened: a refused period leaves nothing open and the dialog as it is.
    if (const auto refused = domain::checkVatPeriod(period)) {
        refuse(*refused);
        return;
    }
    std::unique_ptr<Session> session = returnSession(m_main.session());
    if (const auto refused = domain::prepareVatReturn(session->workspace->connection(), period)) {
        refuse(*refused);
        return;
    }
    reports::ReportRequest request;
    request.name = QStringLiteral("knjigaddv");
    request.data = report::vatReturnQuery();
    reports::ReportRunner runner(*session, m_main.prompter(), m_main.workspace(), m_outputs);
    if (print) {
        runner.print(request);
    } else if (reports::ReportPreview* preview = runner.preview(request)) {
        new SessionKeeper(std::move(session), preview);
    }
    close();
}

} // namespace gk::app
