/*
 * Finds the KPI database in the folder of the run's GK file and attaches it to the run's workspace
 * on demand.
 */
#include "app/vat/VatBookSession.h"

#include "app/shell/Session.h"
#include "domain/vat/VatBook.h"
#include "engine/Error.h"
#include "schema/Files.h"

#include <QFileInfo>

namespace gk::app {

QString vatBooksPath(const Session& session)
{
    return schema::databaseFile(QFileInfo(session.gkPath).absolutePath(), schema::Database::Kpi);
}

void ensureVatBooksForReports(Session& session)
{
    if (!session.workspace)
        throw engine::EngineError(QStringLiteral("Podatki niso odprti."));
    engine::Connection& c = session.workspace->connection();
    // Attaching once per connection lets output() call this before every printout.
    if (!c.hasDatabase(domain::vatBooksAlias()))
        session.workspace->attach(vatBooksPath(session), domain::vatBooksAlias());
}

} // namespace gk::app
