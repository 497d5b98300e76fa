/*
 * Creates a new installation in a folder with its first user, then the resource table and, if
 * asked, the company name. It works without a ToolSession. The checks on the user come before
 * createInstallation, so a bad code or name stops the run before any database is made.
 */
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"

#include <QDir>
#include <QFileInfo>

namespace gk::tools {

namespace {
constexpr int UserCodeWidth = 4;  // UPOR.sif_up
constexpr int UserNameWidth = 20; // UPOR.naz_up
} // namespace

int createInstallationCommand(const Arguments& args, QTextStream& out)
{
    const QString folder = QDir(args.folder).absolutePath();
    // The PODA database marks an existing installation, and stopping here keeps it from being
    // created over.
    if (QFileInfo::exists(schema::databaseFile(folder, QString::fromLatin1(schema::PodaName))))
        throw Refused{QStringLiteral("V mapi %1 namestitev že obstaja").arg(QDir::toNativeSeparators(folder))};
    if (!QDir().mkpath(folder))
        throw Refused{QStringLiteral("Mape %1 ni mogoče ustvariti").arg(QDir::toNativeSeparators(folder))};
    // Code and name as the new-installation dialog takes them: upper case, as long as UPOR holds.
    const domain::FirstUser user{args.value(QStringLiteral("uporabnik")).trimmed().toUpper(),
                                 args.value(QStringLiteral("naziv"), QStringLiteral("ADMINISTRATOR")).trimmed().toUpper(),
                                 readPassword(args)};
    const QString missing = domain::firstUserFault(user);
    if (!missing.isEmpty())
        throw Refused{missing};
    // Lengths are measured after trimming and upper-casing, which can itself lengthen a text, as ß
    // becomes SS. A code typed as "ana1 " becomes ANA1 and just fits.
    if (user.code.size() > UserCodeWidth)
        throw Refused{QStringLiteral("Šifra uporabnika je daljša od %1 znakov").arg(UserCodeWidth)};
    if (user.name.size() > UserNameWidth)
        throw Refused{QStringLiteral("Naziv uporabnika je daljši od %1 znakov").arg(UserNameWidth)};
    const QString poda =
        domain::createInstallation(folder, user, args.has(QStringLiteral("demo")), QStringLiteral(GK_VERSION));
    domain::createResourceTable(schema::databaseFile(folder, QString::fromLatin1(schema::GkresName)));
    if (args.has(QStringLiteral("ime"))) {
        // A short-lived workspace on the new database, closed at the end of this block.
        engine::Workspace ws(QStringLiteral("PODA"));
        ws.attach(poda, QStringLiteral("PODA"));
        engine::Cursor row(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        // The name goes into the first record, and one is appended only when the table is empty.
        if (!row.first())
            row.append();
        row.setValue(QStringLiteral("naz_po"), engine::Value(args.value(QStringLiteral("ime"))));
    }
    out << QDir::toNativeSeparators(poda) << '\n';
    return 0;
}

} // namespace gk::tools
