/*
 * Shows the audit trail in a grid and as a report, filtered by table, user, dates and document.
 * The form reads through a session with a workspace of its own, where the yearly and shared
 * databases are attached and one view spans their trails. Each request goes through run(), which
 * checks the filter, turns it into a condition and then loads the grid, opens a preview or prints.
 * The session is shared, so a preview can keep it after the form is gone.
 */
#include "app/audit/Revizija.h"

#include "app/audit/TrailModel.h"
#include "app/audit/TrailQuery.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Prompter.h"
#include "app/framework/ReportButtons.h"
#include "app/report/ReportPreview.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "domain/audit/TrailReview.h"
#include "schema/Files.h"
#include "engine/Connection.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// The run's folders with a workspace of the form's own: GK, KPI where the year has it and
// SIFRANTI attached bring their trails with them, and the view reads all of them.
std::shared_ptr<Session> trailSession(const Session& run)
{
    std::shared_ptr<Session> s = run.withOwnWorkspace(QStringLiteral("Revizijska sled"));
    s->workspace->attach(run.gkPath, schema::databaseName(schema::Database::Gk));
    // The KPI file is looked for in the same folder as GK; a year without it is simply left out.
    const QString kpi = schema::databaseFile(QFileInfo(run.gkPath).absolutePath(), schema::Database::Kpi);
    if (engine::databaseExists(kpi))
        s->workspace->attach(kpi, schema::databaseName(schema::Database::Kpi));
    s->workspace->attach(run.sifrantiPath, schema::databaseName(schema::Database::Sifranti));
    setit(*s->workspace);
    // The view covers the attached databases, so it can only be created once all of them are in
    // place.
    domain::createTrailView(s->workspace->connection());
    return s;
}

// Keeps the form's data alive for as long as a preview reads from it.
class DataKeeper : public QObject {
public:
    // The owner is the QObject parent, so the keeper is deleted along with it and gives up its
    // share of the session at that moment.
    DataKeeper(std::shared_ptr<Session> data, QObject* owner) : QObject(owner), m_data(std::move(data)) {}

private:
    std::shared_ptr<Session> m_data;
};

} // namespace

// m_data is built before the body runs, so the view already exists when run() fills the grid at
// the end. That first run() must stay behind the inputs, the model and the grid, as it uses all of
// them.
Revizija::Revizija(MainWindow& main) : QWidget(&main), m_main(main), m_data(trailSession(main.session()))
{
    setObjectName(QStringLiteral("REVIZIJA"));
    setWindowTitle(QStringLiteral("Revizijska sled"));
    auto* outer = new QVBoxLayout(this);
    auto* bounds = new QGridLayout;
    outer->addLayout(bounds);
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("tabela"));
    // The empty first entry stands for no chosen table and is what the form starts with.
    m_table->addItem(QString());
    m_table->addItems(domain::trailTables());
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("sif_up"));
    m_user->setMaxLength(4);
    m_fromEdit = new QLineEdit(this);
    m_fromEdit->setObjectName(QStringLiteral("od"));
    m_toEdit = new QLineEdit(this);
    m_toEdit->setObjectName(QStringLiteral("do"));
    m_from = new DateInput(m_fromEdit, main.prompter());
    m_to = new DateInput(m_toEdit, main.prompter());
    m_document = new QLineEdit(this);
    m_document->setObjectName(QStringLiteral("dokument"));
    m_document->setMaxLength(10);
    bounds->addWidget(label(QStringLiteral("&Tabela"), m_table), 0, 0);
    bounds->addWidget(m_table, 0, 1);
    bounds->addWidget(label(QStringLiteral("&Uporabnik"), m_user), 0, 2);
    bounds->addWidget(m_user, 0, 3);
    bounds->addWidget(label(QStringLiteral("&Od"), m_fromEdit), 1, 0);
    bounds->addWidget(m_fromEdit, 1, 1);
    bounds->addWidget(label(QStringLiteral("D&o"), m_toEdit), 1, 2);
    bounds->addWidget(m_toEdit, 1, 3);
    bounds->addWidget(label(QStringLiteral("Do&kument"), m_document), 2, 0);
    bounds->addWidget(m_document, 2, 1);
    m_prikazi = new QPushButton(QStringLiteral("P&rikaži"), this);
    m_prikazi->setAutoDefault(false);
    bounds->addWidget(m_prikazi, 2, 3);
    // run() reads the inputs only after acceptEntries() has agreed; otherwise the grid keeps its
    // rows.
    onAction(m_prikazi, &QPushButton::clicked, this, main.prompter(), nullptr, [this] {
        if (acceptEntries(this))
            run(false, false);
    });

    m_model = new TrailModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("sled"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    outer->addWidget(m_grid, 1);

    const ReportButtons buttons =
        reportButtons(*this, main.prompter(), [this] { run(true, false); }, [this] { run(true, true); });
    outer->addLayout(buttons.row);
    m_pregled = buttons.pregled;
    m_natisni = buttons.natisni;
    resize(900, 480);
    run(false, false);
    m_table->setFocus();
}

Revizija::~Revizija() = default;

// Sets the document and leaves the other bounds as they stand, so they still narrow the result.
// Blanks are trimmed first because the field holds at most 10 characters and cuts longer text, so
// leading blanks would push out part of the number.
void Revizija::showDocument(const QString& sif_nal)
{
    m_document->setText(sif_nal.trimmed());
    run(false, false);
}

// Returns true once the grid is loaded, the print has succeeded or a preview is open, and false on
// a refused filter or a failed report. print counts only together with report: run(false, true)
// would just load the grid.
bool Revizija::run(bool report, bool print)
{
    const domain::TrailFilter filter{m_table->currentText(), m_user->text(), m_from->date(), m_to->date(),
                                     m_document->text()};
    // A refusal names its field by object name. "do" sends the focus to the end date and any other
    // name to the start date, so renaming that edit would send the user to the wrong field.
    if (const auto refused = domain::checkTrailFilter(filter)) {
        m_main.prompter().message(QStringLiteral("Napaka"), refused->text, Icon::Stop);
        (refused->field == m_toEdit->objectName() ? m_toEdit : m_fromEdit)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Grid and report are given the same condition, so both follow the same filter.
    const engine::Condition condition = domain::trailCondition(filter);
    if (!report) {
        m_model->load(m_data->workspace->connection(), condition);
        m_grid->resizeColumnsToContents();
        return true;
    }
    reports::ReportRequest request;
    request.name = QStringLiteral("revizija");
    request.data = trailQuery();
    request.condition = condition;
    // The runner works on m_data and not on the main window's session, because the trail view was
    // created in that workspace.
    reports::ReportRunner runner(*m_data, m_main.prompter(), m_main.workspace(), m_outputs);
    if (print)
        return runner.print(request);
    if (reports::ReportPreview* preview = runner.preview(request)) {
        // The preview reads its data after this method has returned and may outlive the form. As
        // its child, the keeper holds the session until the preview itself is deleted, so the
        // pointer need not be stored.
        new DataKeeper(m_data, preview);
        return true;
    }
    return false;
}

} // namespace gk::app
