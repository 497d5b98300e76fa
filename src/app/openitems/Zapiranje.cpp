/*
 * Collects an account and a closing date, then runs one of two closing routines of the domain
 * layer on a workspace of the form's own. The Kind given at construction sets the title and object
 * name and later picks the routine. A click passes through entry acceptance and a count of
 * candidates before the run, which calls back for progress and, in the automatic kind, for an
 * answer on a pair. The form closes after a run but stays open when entries are refused or nothing
 * is found to close.
 */
#include "app/openitems/Zapiranje.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/CloseForm.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "domain/openitems/Closing.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace gk::app {

Zapiranje::Zapiranje(MainWindow& main, Kind kind)
    : QWidget(nullptr), m_main(main), m_kind(kind), m_workspace(ledgerWorkspace(main, QStringLiteral("Zapiranje")))
{
    const bool automatic = kind == Kind::Automatic;
    setObjectName(automatic ? QStringLiteral("ZAPIRANJE_AVT") : QStringLiteral("ZAPIRANJE"));
    setWindowTitle(automatic ? QStringLiteral("Avtomatsko zapiranje ") : QStringLiteral("Zapiranje "));
    m_kopl = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    m_kopl->setOrder(QStringLiteral("sif_kon"));
    m_konto = QString(10, u' ');
    auto* grid = new QGridLayout(this);
    m_account = new IsciKon(main, *m_kopl, this);
    m_account->setPolje(m_konto, 10);
    m_account->load();
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("datum"));
    m_dateInput = new DateInput(m_date, main.prompter());
    m_run = new QPushButton(QStringLiteral("Zapiranje knjižb"), this);
    m_progress = new QProgressBar(this);
    // A range of 0 to 1 keeps the bar empty until a run starts; 0 to 0 would make Qt draw a busy
    // bar.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    grid->addWidget(new QLabel(QStringLiteral("Konto"), this), 0, 0);
    grid->addWidget(m_account, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Zapiranje do datuma"), this), 1, 0);
    grid->addWidget(m_date, 1, 1);
    grid->addWidget(m_run, 2, 1);
    grid->addWidget(m_progress, 3, 0, 1, 2);
    onAction(m_run, &QPushButton::clicked, this, main.prompter(), m_workspace.get(), &Zapiranje::zapiraj);
}

// Defined here because the header only forward-declares Cursor and Workspace, and unique_ptr needs
// the complete types to delete them. m_kopl is declared after m_workspace, so the cursor is
// destroyed before the workspace it was built on.
Zapiranje::~Zapiranje() = default;

QLineEdit* Zapiranje::accountField() const
{
    return m_account->textBox();
}

void Zapiranje::zapiraj()
{
    if (!acceptEntries(this))
        return;
    Prompter& p = m_main.prompter();
    // What stands in the box counts, whether or not its lookup ran yet.
    const domain::ClosingRun run{accountField()->text(), m_dateInput->date()};
    if (domain::countClosingCandidates(*m_workspace, run) == 0) {
        p.message(QStringLiteral("Stop"), QStringLiteral("Ni knjižbe"), Icon::None);
        return;
    }
    // The progress callback processes events in the middle of the run; a disabled form cannot
    // start a second closing inside the first.
    setEnabled(false);
    const auto progress = [this](std::int64_t visited, std::int64_t total) {
        // The counts are 64-bit and the bar takes int, so both are capped: a total of 3000000000
        // becomes a maximum of 2147483647 instead of overflowing.
        m_progress->setRange(0, int(std::min<std::int64_t>(total, INT_MAX)));
        m_progress->setValue(int(std::min<std::int64_t>(visited, INT_MAX)));
        // The bar is drawn; the disabled form takes no clicks meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    domain::ClosingResult result;
    if (m_kind == Kind::ByLinkedDocument) {
        result = domain::closeByLinkedDocument(*m_workspace, run, progress);
    } else {
        result = domain::closeAutomatically(*m_workspace, run, [&p](const QString& first, const QString& second) {
            return p.ask(QStringLiteral("Stop"), domain::pairQuestion(first, second), Icon::Question, false);
        }, progress);
    }
    setEnabled(true);
    if (result.pairsChangedElsewhere > 0)
        p.message(QStringLiteral("Napaka"),
                  QStringLiteral("Parov, ki jih je medtem spremenila druga delovna postaja, ni zaprtih: %1.")
                      .arg(result.pairsChangedElsewhere),
                  Icon::Stop);
    closeForm(this);
}

} // namespace gk::app
