/*
 * Gives ledger-wide jobs a workspace of their own and wraps three of them in small windows:
 * recomputing turnover, checking postings and moving postings from one account to another. The
 * windows gather input, ask or report through the prompter and leave the ledger work to the domain
 * functions. The recomputation starts by itself once its dialog is shown, while the other two wait
 * for a button. The recomputation and the check open a workspace for each run; the account change
 * keeps one as long as its form lives, because its lookups search through it.
 */
#include "app/posting/PostingTools.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/CloseForm.h"

#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace gk::app {

// The caller owns the result and must keep it alive longer than the cursors built on it. The two
// attached names are the ones cursors are opened with, as in the KOPL cursor on SIFRANTI below.
std::unique_ptr<engine::Workspace> ledgerWorkspace(MainWindow& main, const QString& name)
{
    auto ws = std::make_unique<engine::Workspace>(name);
    ws->attach(main.session().gkPath, QStringLiteral("GK"));
    ws->attach(main.session().sifrantiPath, QStringLiteral("SIFRANTI"));
    setit(*ws);
    return ws;
}

// ---------------------------------------------------------------- ORSUMI

Orsumi::Orsumi(MainWindow& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("ORSUMI"));
    setWindowTitle(QStringLiteral("Sumiranje"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // the work gives no steps to count
    layout->addWidget(bar);
}

void Orsumi::recompute(MainWindow& main, domain::Recompute how)
{
    // The guard gets no workspace because the one used here is created inside the guarded work and
    // ends with it. Opening it there also puts a failure to attach the data under the guard.
    runGuarded(main.prompter(), nullptr, [&] {
        auto ws = ledgerWorkspace(main, QStringLiteral("Sumiranje"));
        domain::recomputeTurnover(*ws, how);
    });
}

void Orsumi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag is set before the work is queued, so a later
    // show event does not queue it again.
    if (m_done)
        return;
    m_done = true;
    // A zero timer lets the show event return first and runs the work from the event loop. With
    // this as its context, the call is dropped if the dialog is destroyed before then.
    QTimer::singleShot(0, this, [this] {
        recompute(m_main);
        close();
    });
}

// ---------------------------------------------------------------- ORPREVERI

Orpreveri::Orpreveri(MainWindow& main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("ORPREVERI"));
    setWindowTitle(QStringLiteral("Preveri"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Program za pregled logičnih napak pri knjiženju. Dobro ga je pognati mesečno."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_check = new QPushButton(QStringLiteral("Preveri"), this);
    layout->addWidget(m_check);
    onAction(m_check, &QPushButton::clicked, this, m_main.prompter(), nullptr, &Orpreveri::check);
}

void Orpreveri::check()
{
    auto ws = ledgerWorkspace(m_main, QStringLiteral("Preveri"));
    // The callback answers true whatever the message, so nothing here cuts the check short after
    // an error.
    domain::checkPostings(*ws, [this](const QString& message) {
        QApplication::beep();
        m_main.prompter().message(QStringLiteral("Napaka "), message, Icon::None);
        return true;
    });
    closeForm(this);
}

// ---------------------------------------------------------------- ORPRENOS_KONTO

OrprenosKonto::OrprenosKonto(MainWindow& main)
    : QWidget(nullptr), m_main(main), m_workspace(ledgerWorkspace(main, QStringLiteral("Prenos kontov")))
{
    setObjectName(QStringLiteral("ORPRENOS_KONTO"));
    setWindowTitle(QStringLiteral("Preveri"));
    m_kopl = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    auto* grid = new QGridLayout(this);
    // Both lookups share the one KOPL cursor, so its position cannot tell which account belongs to
    // which box; zamenjaj reads the boxes themselves.
    m_from = new IsciKon(main, *m_kopl, this);
    m_from->setPolje(m_sifKon1, 10);
    m_to = new IsciKon(main, *m_kopl, this);
    m_to->setPolje(m_sifKon2, 10);
    grid->addWidget(new QLabel(QStringLiteral("Konto"), this), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Zamenjaj z"), this), 1, 0);
    grid->addWidget(m_to, 1, 1);
    auto* button = new QPushButton(QStringLiteral("Zamenjaj"), this);
    grid->addWidget(button, 2, 1);
    onAction(button, &QPushButton::clicked, this, m_main.prompter(), m_workspace.get(), &OrprenosKonto::zamenjaj);
}

OrprenosKonto::~OrprenosKonto() = default;

QLineEdit* OrprenosKonto::fromField() const
{
    return m_from->textBox();
}

QLineEdit* OrprenosKonto::toField() const
{
    return m_to->textBox();
}

void OrprenosKonto::zamenjaj()
{
    Prompter& p = m_main.prompter();
    // What stands in the two boxes counts, whether or not their lookups ran yet.
    const QString from = fromField()->text().trimmed();
    const QString to = toField()->text().trimmed();
    if (from.isEmpty() || to.isEmpty()) {
        p.message(QStringLiteral("Pozor "), QStringLiteral("Šifra konta je obvezen podatek"), Icon::None);
        return;
    }
    if (p.ask(QStringLiteral("Pozor "), QStringLiteral("Ali res želiš zamenjati konto z novim kontom?"), Icon::Stop,
              false)) {
        domain::transferAccount(*m_workspace, from, to);
    }
    // Reached after either answer: declining the question leaves the postings alone but still
    // closes the form. Only a missing code keeps it open for correction.
    closeForm(this);
}

} // namespace gk::app
