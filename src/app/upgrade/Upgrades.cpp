/*
 * Runs the upgrades that change the structure of the databases, after offering a safety copy of
 * them. upgradeDatabases() shows the offer and, once it is accepted, chains three upgrade forms,
 * each started only if the one before succeeded. The settings table is upgraded on its own,
 * without an offer. nadgradiBazo() starts the same chain from the running program and then makes
 * the open workspace drop what it remembers of the old structure.
 */
#include "app/upgrade/Upgrades.h"

#include "app/framework/Prompter.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/upgrade/UpgradeForm.h"
#include "schema/Upgrade.h"
#include "schema/Views.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Empty until setRunner() fills it; runOffer() falls back to exec() while it is.
UpgradeCopyOffer::Runner& offerRunner()
{
    static UpgradeCopyOffer::Runner runner;
    return runner;
}

} // namespace

UpgradeCopyOffer::UpgradeCopyOffer(domain::SafetyCopyRequest copy, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_request(std::move(copy)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("UPGRADE_KOPIJA"));
    setWindowTitle(QStringLiteral("Nadgrajevanje"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Nadgrajevanje spremeni zgradbo baz podatkov."), this));
    m_copy = new SafetyCopyBox(this);
    layout->addWidget(m_copy);
    auto* buttons = new QHBoxLayout;
    m_upgrade = new QPushButton(QStringLiteral("&Nadgradi"), this);
    m_cancel = new QPushButton(QStringLiteral("&Prekliči"), this);
    m_upgrade->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_upgrade, &QPushButton::clicked, this, &UpgradeCopyOffer::nadgradi);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void UpgradeCopyOffer::nadgradi()
{
    // Returning without accept() keeps the dialog open, so upgradeDatabases() goes on waiting and
    // no upgrade can start.
    if (!m_copy->copyBefore(m_prompter, m_request))
        return;
    m_copy->tellWhere(m_prompter, windowTitle());
    accept();
}

void UpgradeCopyOffer::setRunner(Runner runner)
{
    offerRunner() = std::move(runner);
}

int UpgradeCopyOffer::runOffer(UpgradeCopyOffer& offer)
{
    return offerRunner() ? offerRunner()(offer) : offer.exec();
}

bool upgradeSettingsTable(const QString& podaPath, Prompter& prompter, QWidget* parent)
{
    return UpgradeForm::run(UpgradeForm::Kind::Settings, [&] { return schema::upgradeSettingsTable(podaPath); },
                            prompter, parent);
}

bool upgradeDatabases(const Session& session, Prompter& prompter, QWidget* parent)
{
    // Only the folder is kept: a gkPath of /knjige/a/x gives /knjige/a, which serves both the copy
    // and the VAT books' upgrade.
    const QString ledger = QFileInfo(session.gkPath).absolutePath();
    {
        // The block ends the dialog's life before the first upgrade form is shown.
        UpgradeCopyOffer offer({ledger, domain::businessYearDatabases(ledger) << session.sifrantiPath, {},
                                QStringLiteral("Nadgrajevanje")},
                               prompter, parent);
        if (UpgradeCopyOffer::runOffer(offer) != QDialog::Accepted)
            return false;
    }
    // The && operators carry the order: if the code lists succeed and the ledger fails, the VAT
    // books are not started, the result is false and the code lists stay upgraded.
    return UpgradeForm::run(UpgradeForm::Kind::CodeLists,
                            [&] { return schema::upgradeCodeLists(session.sifrantiPath); }, prompter, parent)
           && UpgradeForm::run(UpgradeForm::Kind::Ledger,
                               [&] { return schema::upgradeLedger(session.gkPath, session.sifrantiPath); }, prompter,
                               parent)
           && UpgradeForm::run(UpgradeForm::Kind::VatBooks, [&] { return schema::upgradeVatBooks(ledger); }, prompter,
                               parent);
}

void nadgradiBazo(MainWindow& window)
{
    Session& s = window.session();
    // The result is passed over on purpose of the steps below: even a chain that stopped halfway
    // may have changed tables.
    upgradeDatabases(s, window.prompter(), &window);
    if (s.workspace) {
        engine::Connection& c = s.workspace->connection();
        // Statements and table definitions kept from before are dropped first, so the views are
        // made against the structure now in the files.
        c.clearStatementCache();
        c.forgetTableDefs();
        schema::createLedgerViews(c);
    }
}

} // namespace gk::app
