/*
 * Lets the user save or restore a chosen part of the backup set, with one base form for the choice
 * and two subclasses for the work. The base builds a check box per table and runs the virtual
 * start when the button is clicked. Each start asks for a folder, takes the ticked tables in set
 * order and hands them one by one to the domain functions, moving the progress bar after each.
 * Errors thrown for a table are shown and the loop goes on, while a cancelled run closes the form
 * early.
 */
#include "app/maintenance/BackupForms.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/backup/Backup.h"
#include "domain/backup/TrailBackup.h"
#include "domain/maintenance/SafetyCopy.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Holds one function for the whole process, made on first use. Returning a reference is what lets
// setFreeSpace replace it for every later save.
std::function<std::int64_t(const QString&)>& freeSpaceSeam()
{
    static std::function<std::int64_t(const QString&)> freeSpace = domain::freeSpaceOf;
    return freeSpace;
}

} // namespace

// ---------------------------------------------------------------- the shared face

BackupForm::BackupForm(MainWindow& main, const QString& name, const QString& caption, const QString& startText)
    : QWidget(nullptr), m_main(main)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const domain::BackupTable& t : domain::backupTables()) {
        auto* box = new QCheckBox(t.caption, this);
        box->setChecked(true);
        // Boxes are kept in the order of backupTables(), because ticked() pairs box i with table
        // i.
        m_boxes << box;
        grid->addWidget(box, row, 0);
        grid->addWidget(new QLabel(t.label, this), row, 1);
        ++row;
    }
    m_bar = new QProgressBar(this);
    // The maximum matches orderOf, which counts from 1, so finishing the last table of the set
    // fills the bar.
    m_bar->setRange(0, static_cast<int>(domain::backupTables().size()));
    m_bar->setValue(0);
    grid->addWidget(m_bar, row++, 0, 1, 2);
    m_options = new QVBoxLayout;
    grid->addLayout(m_options, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_start = new QPushButton(startText, this);
    m_cancel = new QPushButton(QStringLiteral("Prekini"), this);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    // start() is pure virtual here, so it is called from the click and not from this constructor,
    // when the subclass does not exist yet.
    onAction(m_start, &QPushButton::clicked, this, m_main.prompter(), nullptr, [this] { start(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void BackupForm::addOption(QWidget* option)
{
    m_options->addWidget(option);
}

QCheckBox* BackupForm::box(const QString& caption) const
{
    for (QCheckBox* b : m_boxes)
        if (b->text() == caption)
            return b;
    return nullptr;
}

QString BackupForm::chooseFolder()
{
    const QString folder = m_main.prompter().chooseFolder(QStringLiteral("Izberi mapo"), QString());
    if (folder.isEmpty())
        m_main.prompter().message(QStringLiteral("Stop"), QStringLiteral("Izberi mapo"), Icon::None);
    return folder;
}

QList<domain::BackupTable> BackupForm::ticked() const
{
    QList<domain::BackupTable> tables;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            tables << domain::backupTables()[i];
    return tables;
}

// Tables are matched by their table name. A table outside the set gives 0, which would show as an
// empty bar.
int BackupForm::orderOf(const domain::BackupTable& t)
{
    const auto& all = domain::backupTables();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].table == t.table)
            return i + 1;
    return 0;
}

// ---------------------------------------------------------------- ORSHRA

Orshra::Orshra(MainWindow& main)
    : BackupForm(main, QStringLiteral("ORSHRA"), QStringLiteral("Shranjevanje"), QStringLiteral("Shrani"))
{
}

void Orshra::setFreeSpace(std::function<std::int64_t(const QString&)> freeSpace)
{
    // An empty function puts the real drive's measure back, so a test can undo its own
    // replacement.
    freeSpaceSeam() = freeSpace ? std::move(freeSpace) : domain::freeSpaceOf;
}

void Orshra::start()
{
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    Prompter& p = m_main.prompter();
    progressBar()->setValue(0);
    auto ws = ledgerWorkspace(m_main, windowTitle());
    // Copies the current free space function, so a later setFreeSpace does not touch a running
    // save. The question captures p by reference and must not outlive this call.
    const domain::BackupMedia media{freeSpaceSeam(), [&p] {
                                        return p.okCancel(QStringLiteral("Napaka"),
                                                          QStringLiteral("Zamenjaj ciljni pogon!"), Icon::Stop);
                                    }};
    for (const domain::BackupTable& t : ticked()) {
        // A table another window or workstation holds is said and skipped; the rest are saved.
        try {
            // A false result ends the whole run: the form closes, and neither the remaining tables
            // nor the audit trails are written.
            if (!domain::backupTable(*ws, t, folder, media)) {
                close();
                return;
            }
        } catch (const engine::EngineError& e) {
            p.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        }
        // Shows the place in the set, not the number done: with only the third and fifth tables
        // ticked the bar goes from 0 to 3 to 5. It moves after a reported error too.
        progressBar()->setValue(orderOf(t));
    }
    // The audit trails go with the tables they describe.
    try {
        // absolutePath() drops the file name, so a ledger at /a/b/x gives the folder /a/b. The
        // separate try lets the form close normally after a failure here.
        domain::backupTrails(QFileInfo(m_main.session().gkPath).absolutePath(),
                             QFileInfo(m_main.session().sifrantiPath).absolutePath(), folder);
    } catch (const engine::EngineError& e) {
        p.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
    close();
}

// ---------------------------------------------------------------- ORREST

Orrest::Orrest(MainWindow& main)
    : BackupForm(main, QStringLiteral("ORREST"), QStringLiteral("Restavriranje"), QStringLiteral("Restavriraj")),
      m_copy(new SafetyCopyBox(this))
{
    addOption(m_copy);
}

void Orrest::start()
{
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    Prompter& p = m_main.prompter();
    progressBar()->setValue(0);
    const QList<domain::BackupTable> tables = ticked();
    // The year's databases and the code lists as they are, before a table of either is
    // replaced; a copy that failed stops the restore with nothing changed.
    const QString ledger = QFileInfo(m_main.session().gkPath).absolutePath();
    // The code lists are appended by their own path, since the other databases are gathered from
    // the ledger folder alone.
    const domain::SafetyCopyRequest request{ledger,
                                            domain::businessYearDatabases(ledger) << m_main.session().sifrantiPath,
                                            {}, windowTitle()};
    // Must come before the workspace is opened and the first table replaced, so that the copy
    // holds the state before the restore.
    if (!m_copy->copyBefore(p, request))
        return;
    auto ws = ledgerWorkspace(m_main, windowTitle());
    const domain::RestoreMedia media{[&p](const domain::BackupTable& t) {
        return p.okCancel(QStringLiteral("Restavriranje"),
                          QStringLiteral("Vstavi naslednji nosilec s tabelo %1!").arg(t.caption), Icon::Information);
    }};
    for (const domain::BackupTable& t : tables) {
        // What cannot be restored is said and left as it was; the other tables go on.
        try {
            // There are three ways to fall short: a cancel ends the run, while a problem text or
            // an exception is shown and the next table follows. Tables restored before a cancel
            // are not put back here.
            const domain::RestoreOutcome out = domain::restoreTable(*ws, t, folder, media);
            if (out.cancelled) {
                close();
                return;
            }
            if (!out.problem.isEmpty())
                p.message(QStringLiteral("Napaka"), out.problem, Icon::Stop);
        } catch (const engine::EngineError& e) {
            p.message(QStringLiteral("Napaka"), e.message() + QStringLiteral(" Tabela %1 ostane nespremenjena.").arg(t.table),
                      Icon::Stop);
        }
        progressBar()->setValue(orderOf(t));
    }
    m_copy->tellWhere(p, windowTitle());
    close();
}

} // namespace gk::app
