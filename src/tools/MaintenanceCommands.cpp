#include "domain/backup/Backup.h"
#include "domain/backup/TrailBackup.h"
#include "domain/dataimport/TransferImport.h"
#include "domain/maintenance/SafetyCopy.h"
#include "engine/Error.h"
#include "schema/Files.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"

#include <QDir>
#include <QFileInfo>

// ORSHRA, ORREST and ORUVOZ without a window. Nobody is there to change a medium, so a table
// that needs another one is a refusal; a table that cannot be saved or restored is named and
// the others go on, as in the forms, and the run ends with a refusal that lists them.

namespace gk::tools {

namespace {

// The tables of --tabele by their captions ("Obdo,Promgk"), every one when it is not given.
QList<domain::BackupTable> chosenTables(const Arguments& args)
{
    const auto& all = domain::backupTables();
    if (!args.has(QStringLiteral("tabele")))
        return all;
    QList<domain::BackupTable> chosen;
    for (const QString& name : args.value(QStringLiteral("tabele")).split(u',', Qt::SkipEmptyParts)) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const domain::BackupTable& t) {
            return t.caption.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (it == all.end())
            throw Refused{QStringLiteral("Neznana tabela %1").arg(name.trimmed()), 2};
        chosen << *it;
    }
    return chosen;
}

QString folderWord(const Arguments& args)
{
    if (args.words.size() != 1)
        throw Refused{usageText(), 2};
    return QDir(args.words.first()).absolutePath();
}

void refuseIfAny(const QStringList& problems)
{
    if (!problems.isEmpty())
        throw Refused{problems.join(u'\n')};
}

// A transfer file named by its option, else found as the program finds it: in the ledger
// folder, then the installation and the common folder.
QString transferFile(const ToolSession& s, const Arguments& args, const char* alias)
{
    const QString name = QString::fromLatin1(alias);
    const QString given = args.value(name.toLower());
    if (!given.isEmpty()) {
        if (!QFileInfo::exists(given))
            throw Refused{QStringLiteral("Ne najdem datoteke %1").arg(QDir::toNativeSeparators(given))};
        return QFileInfo(given).absoluteFilePath();
    }
    for (const QString& folder : {s.ledgerFolder, s.installationFolder, s.commonFolder}) {
        const QString path = schema::databaseFile(folder, name);
        if (QFileInfo::exists(path))
            return path;
    }
    throw Refused{QStringLiteral("Poišči datoteko %1").arg(name)};
}

} // namespace

int backup(ToolSession& s, const Arguments& args, QTextStream& out)
{
    // The program offers backup and restore in the command window only, to its level.
    s.require(domain::commandWindowGate(), QStringLiteral("Shranjevanje"));
    const QString folder = folderWord(args);
    const QList<domain::BackupTable> tables = chosenTables(args);
    if (!QDir().mkpath(folder))
        throw Refused{QStringLiteral("Mape %1 ni mogoče ustvariti").arg(QDir::toNativeSeparators(folder))};
    auto ws = s.workspace(QStringLiteral("Shranjevanje"));
    const domain::BackupMedia media{domain::freeSpaceOf, [] { return false; }};
    QStringList problems;
    for (const domain::BackupTable& t : tables) {
        try {
            if (!domain::backupTable(*ws, t, folder, media))
                throw Refused{t.caption + QStringLiteral(": Zamenjaj ciljni pogon!")};
            out << domain::backupFileName(t) << '\n';
        } catch (const engine::EngineError& e) {
            problems << e.message();
        }
    }
    try {
        for (const QString& name : domain::backupTrails(s.ledgerFolder, s.commonFolder, folder))
            out << name << '\n';
    } catch (const engine::EngineError& e) {
        problems << e.message();
    }
    refuseIfAny(problems);
    return 0;
}

int restore(ToolSession& s, const Arguments& args, QTextStream& out)
{
    s.require(domain::commandWindowGate(), QStringLiteral("Restavriranje"));
    const QString folder = folderWord(args);
    const QList<domain::BackupTable> tables = chosenTables(args);
    if (!QFileInfo(folder).isDir())
        throw Refused{QStringLiteral("Izberi mapo")};
    // Restoring replaces the tables' rows: the year and the code lists are copied first.
    out << s.safetyCopy(domain::businessYearDatabases(s.ledgerFolder) << s.sifrantiPath, {},
                        QStringLiteral("Restavriranje"))
        << '\n';
    auto ws = s.workspace(QStringLiteral("Restavriranje"));
    const domain::RestoreMedia media{[](const domain::BackupTable&) { return false; }};
    QStringList problems;
    for (const domain::BackupTable& t : tables) {
        try {
            const domain::RestoreOutcome outcome = domain::restoreTable(*ws, t, folder, media);
            if (outcome.cancelled)
                throw Refused{QStringLiteral("Vstavi naslednji nosilec s tabelo %1!").arg(t.caption)};
            if (!outcome.problem.isEmpty())
                problems << outcome.problem;
            else
                out << t.table << '\n';
        } catch (const engine::EngineError& e) {
            problems << e.message() + QStringLiteral(" Tabela %1 ostane nespremenjena.").arg(t.table);
        }
    }
    refuseIfAny(problems);
    return 0;
}

int importTransfer(ToolSession& s, const Arguments& args, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("ORUVOZ")), QStringLiteral("Uvoz podatkov"));
    const QString gk = transferFile(s, args, domain::PrenosgkAlias);
    const QString sa = transferFile(s, args, domain::PrenossaAlias);
    auto ws = s.workspace(QStringLiteral("Uvoz v glavno knjigo"));
    domain::TransferFiles files(*ws, gk, sa);
    const domain::ImportOutcome outcome = files.import();
    if (outcome.refusal)
        throw Refused{outcome.refusal->text};
    out << "Uvoženih knjižb: " << outcome.postingLines << ", odprtih postavk: " << outcome.openItems << '\n';
    return 0;
}

} // namespace gk::tools
