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

int createInstallationCommand(const Arguments& args, QTextStream& out)
{
    const QString folder = QDir(args.folder).absolutePath();
    if (QFileInfo::exists(schema::databaseFile(folder, QString::fromLatin1(schema::PodaName))))
        throw Refused{QStringLiteral("V mapi %1 namestitev že obstaja").arg(QDir::toNativeSeparators(folder))};
    if (!QDir().mkpath(folder))
        throw Refused{QStringLiteral("Mape %1 ni mogoče ustvariti").arg(QDir::toNativeSeparators(folder))};
    const QString code = args.required(QStringLiteral("uporabnik"));
    const QString password = readPassword(args);
    if (password.trimmed().isEmpty())
        throw Refused{QStringLiteral("Geslo je obvezen podatek")};
    const QString poda = domain::createInstallation(folder, {code, QStringLiteral("Skrbnik"), password},
                                                    args.has(QStringLiteral("demo")), QStringLiteral(GK_VERSION));
    domain::createResourceTable(schema::databaseFile(folder, QString::fromLatin1(schema::GkresName)));
    if (args.has(QStringLiteral("ime"))) {
        engine::Workspace ws(QStringLiteral("PODA"));
        ws.attach(poda, QStringLiteral("PODA"));
        engine::Cursor row(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        if (!row.first())
            row.append();
        row.setValue(QStringLiteral("naz_po"), engine::Value(args.value(QStringLiteral("ime"))));
    }
    out << QDir::toNativeSeparators(poda) << '\n';
    return 0;
}

} // namespace gk::tools
