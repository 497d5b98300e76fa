/*
 * Imports a pair of transfer files into the ledger at the press of one button. Both files are
 * located first, by search and then by asking the user, and only with both paths known is a
 * workspace opened and the import run. Giving up on either file ends the action without a message.
 * A refused import shows its reason; in both cases the form stays open for another try, and only
 * an accepted import closes it.
 */
#include "app/maintenance/Oruvoz.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/posting/PostingTools.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/dataimport/TransferImport.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

Oruvoz::Oruvoz(MainWindow& main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("ORUVOZ"));
    setWindowTitle(QStringLiteral("Uvoz v glavno knjigo"));
    auto* layout = new QVBoxLayout(this);
    m_prenos = new QPushButton(QStringLiteral("Prenos"), this);
    layout->addWidget(m_prenos);
    onAction(m_prenos, &QPushButton::clicked, this, m_main.prompter(), nullptr, &Oruvoz::prenos);
}

QString Oruvoz::locate(const QString& name)
{
    const Session& s = m_main.session();
    // Only the last part of the schema's path is kept: the bare file name serves both the search
    // and the filter of the file dialog.
    const QString file = QFileInfo(schema::databaseFile(QString(), name)).fileName();
    // The other modules write their transfer files in folders, whatever the ledger is kept on.
    const QString found = s.find(file, engine::Storage::folders());
    if (!found.isEmpty())
        return found;
    // Reached only when the search found nothing. The dialog starts in the ledger folder, and its
    // filter lets through just the expected file name.
    return m_main.prompter().openFile(QStringLiteral("Poišči datoteko %1").arg(name), s.ledgerFolder,
                                      QStringLiteral("%1 (%2)").arg(name, file));
}

void Oruvoz::prenos()
{
    const QString gk = locate(QLatin1String(domain::PrenosgkAlias));
    if (gk.isEmpty())
        return;
    const QString sa = locate(QLatin1String(domain::PrenossaAlias));
    if (sa.isEmpty())
        return;
    // Declared before the transfer object that works on it, so it is destroyed after that object.
    auto ws = ledgerWorkspace(m_main, windowTitle());
    domain::TransferFiles files(*ws, gk, sa);
    const domain::ImportOutcome out = files.import();
    if (out.refusal) {
        m_main.prompter().message(QStringLiteral("Napaka"), out.refusal->text, Icon::Stop);
        return;
    }
    close();
}

} // namespace gk::app
