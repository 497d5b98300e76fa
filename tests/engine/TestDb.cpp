/*
 * Builds the small database the engine tests work on and clears it away afterwards. The
 * constructor creates it with one table from linesDef(); workspace() then attaches further
 * workspaces to the same path, each under its own name. On a server the destructor also drops the
 * schemas that belong to the folder's paths.
 */
#include "TestDb.h"

#include "TestServer.h"

#include "engine/AuditTrail.h"
#include "engine/Error.h"

#include <QDir>

using namespace gk::engine;

namespace gk::test {

TestDb::TestDb() : path(dir.filePath(QStringLiteral("GK.db")))
{
    // Local to the constructor, so the setup workspace is closed before a test attaches its own.
    Workspace ws(QStringLiteral("setup"));
    ws.attach(path, QStringLiteral("GK"), OpenMode::Create);
    createTable(ws.connection(), QStringLiteral("GK"), linesDef());
}

TestDb::~TestDb()
{
    const Storage& storage = Storage::current();
    if (!storage.isServer())
        return;
    // These two are named outright because the listing below finds only what exists as a file in
    // the folder. A path listed twice does no harm, as the drop passes over a missing schema.
    QStringList paths{path, dir.filePath(QString::fromLatin1(audit::TrailFileName))};
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        paths << dir.filePath(name);
    // An exception leaving a destructor would end the whole test run.
    try {
        test::dropServerSchemas(storage.server, paths);
    } catch (const EngineError&) {
        // a server gone meanwhile keeps them; the test cluster is thrown away whole
    }
}

std::unique_ptr<Workspace> TestDb::workspace(const QString& name) const
{
    auto ws = std::make_unique<Workspace>(name);
    ws->attach(path, QStringLiteral("GK"));
    return ws;
}

TableDef TestDb::linesDef()
{
    TableDef def;
    def.name = QStringLiteral("PROMGK");
    def.fields = {FieldDef::N(QStringLiteral("zap_st"), 8), FieldDef::C(QStringLiteral("sif_nal"), 10),
                  FieldDef::D(QStringLiteral("datum_nal")), FieldDef::C(QStringLiteral("sif_kon"), 10),
                  FieldDef::N(QStringLiteral("debet"), 19, 2), FieldDef::N(QStringLiteral("kredit"), 19, 2),
                  FieldDef::C(QStringLiteral("tekst"), 30), FieldDef::L(QStringLiteral("zaprta")),
                  FieldDef::M(QStringLiteral("opombe"))};
    // The last value makes a tag unique: zap_st alone refuses duplicates, while many rows may
    // share a sif_nal or sif_kon.
    def.tags = {{QStringLiteral("sif_nal"), {QStringLiteral("sif_nal")}, false},
                {QStringLiteral("sif_kon"), {QStringLiteral("sif_kon")}, false},
                {QStringLiteral("zap_st"), {QStringLiteral("zap_st")}, true}};
    return def;
}

} // namespace gk::test
