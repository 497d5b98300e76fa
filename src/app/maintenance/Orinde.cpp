/*
 * Offers packing and reindexing behind a single button. The action first has the safety copy made,
 * then opens a workspace and works through the table list, putting each failure to the user. The
 * copy comes before the workspace, so a copy that failed ends the action with no table touched and
 * the form still open. Once the table loop has begun, both ways out report the copy's folder and
 * close the form.
 */
#include "app/maintenance/Orinde.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/CloseForm.h"
#include "app/framework/Prompter.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/maintenance/Reindex.h"
#include "domain/maintenance/SafetyCopy.h"
#include "engine/Workspace.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

Orinde::Orinde(MainWindow& main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("ORINDE"));
    setWindowTitle(QStringLiteral("Indeksiranje"));
    auto* layout = new QVBoxLayout(this);
    m_copy = new SafetyCopyBox(this);
    layout->addWidget(m_copy);
    m_button = new QPushButton(QStringLiteral("&Indeksiranje"), this);
    layout->addWidget(m_button);
    m_bar = new QProgressBar(this);
    // One step per table: with seven tables the bar runs from 0 to 7, and it ends full even when
    // some were ignored.
    m_bar->setRange(0, static_cast<int>(domain::reindexedTables().size()));
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    onAction(m_button, &QPushButton::clicked, this, m_main.prompter(), nullptr, &Orinde::indeksiranje);
}

void Orinde::indeksiranje()
{
    Prompter& p = m_main.prompter();
    p.message(QStringLiteral("Napaka!"), QStringLiteral("Zapri vsa okna, nato lahko nadaljuješ"), Icon::None);
    const Session& s = m_main.session();
    const QString ledger = QFileInfo(s.gkPath).absolutePath();
    // Packing removes rows of the code lists for good too, so they are copied with the year.
    domain::SafetyCopyRequest copy{ledger, domain::businessYearDatabases(ledger) << s.sifrantiPath, {},
                                   windowTitle()};
    // True also comes back when the box is not ticked, so the packing then runs without a copy.
    if (!m_copy->copyBefore(p, copy))
        return;
    auto ws = ledgerWorkspace(m_main, windowTitle());
    m_bar->setValue(0);
    const auto& tables = domain::reindexedTables();
    for (int i = 0; i < tables.size(); ++i) {
        // Retry matches neither test below, so the loop tries the same table again. Ignore leaves
        // only this inner loop: the bar still advances and the next table follows.
        while (!domain::packAndReindex(*ws, tables[i])) {
            const Choice c = p.abortRetryIgnore(QStringLiteral("Napaka pri odpiranju ") + tables[i].table.toUpper(),
                                                QStringLiteral("Zapri vsa okna in poskusi znova."), Icon::Stop);
            // Tables finished before the abort stay packed, so the copy's folder is reported here
            // too.
            if (c == Choice::Abort) {
                m_copy->tellWhere(p, windowTitle());
                closeForm(this);
                return;
            }
            if (c == Choice::Ignore)
                break;
        }
        m_bar->setValue(i + 1);
    }
    m_copy->tellWhere(p, windowTitle());
    closeForm(this);
}

} // namespace gk::app
