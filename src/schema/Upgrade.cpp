/*
 * Brings the settings table, the code lists, the ledger and the VAT books up to the present table
 * definitions. Each public function attaches its databases to a workspace, describes the work per
 * table as TableUpgrade entries and hands them to runUpgrade. That takes the present tables
 * exclusively, passes them one by one to upgradeTable, and then lets a finishing step make missing
 * tables and views. Errors of the engine become the report's failure text, while key checks that
 * stop only add messages. OBRESTI and KPI are created before attaching when their files do not
 * exist.
 */
#include "schema/Upgrade.h"

#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"
#include "schema/CodeListViews.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Tables.h"
#include "schema/UpgradeTable.h"
#include "schema/Views.h"
#include "engine/Connection.h"

#include <QDate>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace gk::schema {

using upgrade::TableUpgrade;

namespace {

const QString Holder = QStringLiteral("Nadgrajevanje");

// One upgrade's run: every table it changes taken exclusively first, then each table in turn,
// then `finish` (tables made, views). The first failure ends the run with its message.
UpgradeReport runUpgrade(engine::Workspace& ws, const QList<TableUpgrade>& tables,
                         const std::function<void(engine::Workspace&, QString* current)>& finish = {})
{
    UpgradeReport report;
    engine::Connection& c = ws.connection();
    QList<TableUpgrade> present;
    // A table the database lacks is left out, since there is nothing to lock or alter. Where it
    // must exist afterwards, the finishing step makes it through createMissing.
    for (const TableUpgrade& u : tables)
        if (c.tableExists(u.alias, u.target.name))
            present << u;
    // Holds the exclusive cursors for the whole table loop. All are taken before the first change,
    // so if the third of five tables is in use, the run returns with none altered and the two
    // cursors already opened are released.
    std::vector<std::unique_ptr<engine::Cursor>> held;
    try {
        for (const TableUpgrade& u : present)
            held.push_back(std::make_unique<engine::Cursor>(ws, u.alias, u.target.name, engine::Use::Exclusive));
    } catch (const engine::EngineError& e) {
        report.failure = e.message() + QStringLiteral("\nNadgrajevanje ni bilo izvedeno: ko tabele ne bo uporabljal "
                                                      "nihče drug, ga ponovi.");
        return report;
    }
    // Follows the work so that the failure message can name what stopped. The finishing step gets
    // a pointer to it and must set it before each risky step, or the message would name the last
    // upgraded table.
    QString current;
    try {
        for (const TableUpgrade& u : present) {
            current = u.target.name;
            upgrade::upgradeTable(ws, u, &report.keyMessages);
        }
        // The exclusive cursors are given up once every table is upgraded, so the finishing step
        // runs without them. When a table fails, they last until the function returns.
        held.clear();
        if (finish)
            finish(ws, &current);
    } catch (const engine::EngineError& e) {
        // Tables finished before this one keep their upgrade, because each was its own
        // transaction; later ones are not reached. Key messages collected so far stay in the
        // report beside the failure.
        report.failure = upgrade::failureMessage(current, e.message());
    }
    return report;
}

// Tables that this version has and an older one may lack, made empty from their definitions.
void createMissing(engine::Workspace& ws, Database db, const QStringList& names, QString* current)
{
    engine::Connection& c = ws.connection();
    const QString alias = databaseName(db);
    for (const QString& name : names) {
        if (c.tableExists(alias, name))
            continue;
        *current = name;
        // One transaction per table: if the second of three fails, the first stays made, and a
        // repeated run skips it.
        ws.atomically([&] {
            ws.ensureWriting();
            engine::createTable(c, alias, tableOf(db, name));
            return true;
        });
    }
}

// Describes a SIFRANTI table that needs only its missing columns, tags and keys. With no key word,
// the key check's message names the table instead.
TableUpgrade codeList(const QString& table, const QString& keyWord = {})
{
    return {databaseName(Database::Sifranti), tableOf(Database::Sifranti, table), {}, keyWord};
}

} // namespace

UpgradeReport upgradeSettingsTable(const QString& podaPath)
{
    engine::Workspace ws(Holder);
    const QString alias = QString::fromLatin1(PodaName);
    ws.attach(podaPath, alias);
    TableUpgrade poda{alias, podaTable(), QStringLiteral("davcna_st")};
    // An SQL literal, written only when this run adds the column. A later run finds the column
    // present and leaves the values chosen since.
    poda.startValues.insert(QStringLiteral("nacin_pro"), QStringLiteral("1"));
    return runUpgrade(ws, {poda});
}

UpgradeReport upgradeCodeLists(const QString& sifrantiPath)
{
    engine::Workspace ws(Holder);
    ws.attach(sifrantiPath, databaseName(Database::Sifranti));
    TableUpgrade part = codeList(QStringLiteral("PART"), QStringLiteral("PP"));
    part.widen = QStringLiteral("davcna_st");
    TableUpgrade arti = codeList(QStringLiteral("ARTI"), QStringLiteral("artikla"));
    arti.rebuiltTags = {QStringLiteral("grupe")};
    QList<TableUpgrade> tables{part, arti};
    // Tables without special steps. Any that this SIFRANTI lacks is skipped by runUpgrade and not
    // created.
    for (const char* name : {"DAVK", "DEEN", "GRUP", "KOPL", "STM", "UPOR", "VALU"})
        tables << codeList(QString::fromLatin1(name));
    return runUpgrade(ws, tables, [](engine::Workspace& w, QString* current) {
        *current = databaseName(Database::Sifranti);
        // The views are made in one transaction, so the other modules never find only some of them
        // replaced.
        w.atomically([&] {
            w.ensureWriting();
            createCodeListViews(w.connection());
            return true;
        });
    });
}

UpgradeReport upgradeLedger(const QString& gkPath, const QString& sifrantiPath)
{
    // OBRESTI is looked for in the folder of the GK file, whatever the current directory is. It
    // has to exist before the attach below, so it is made first.
    const QString obresti = databaseFile(QFileInfo(gkPath).absolutePath(), QString::fromLatin1(ObrestiName));
    if (!engine::databaseExists(obresti)) {
        try {
            createObresti(obresti);
        } catch (const engine::EngineError& e) {
            return {{}, upgrade::failureMessage(QString::fromLatin1(ObrestiName), e.message())};
        }
    }
    engine::Workspace ws(Holder);
    const QString gk = databaseName(Database::Gk);
    ws.attach(gkPath, gk);
    ws.attach(obresti, QString::fromLatin1(ObrestiName));
    // Read only, because the ledger views merely select from the code lists; nothing in this
    // upgrade changes SIFRANTI.
    ws.attach(sifrantiPath, databaseName(Database::Sifranti), engine::OpenMode::ReadOnly);
    TableUpgrade interest{QString::fromLatin1(ObrestiName), obrestiTable()};
    interest.rebuiltTags = {QStringLiteral("sif_pp")};
    const QList<TableUpgrade> tables{interest, {gk, promgkTable()}, {gk, tableOf(Database::Gk, QStringLiteral("SIKOPL"))}};
    return runUpgrade(ws, tables, [](engine::Workspace& w, QString* current) {
        // The balance-sheet view reads the new code lists, so they come first.
        createMissing(w, Database::Gk, {QStringLiteral("SIKOPLBS"), QStringLiteral("SIKOPLBU"), QStringLiteral("OBREVNOS")},
                      current);
        *current = databaseName(Database::Gk);
        // Still inside runUpgrade's try block, so a view that does not fit the upgraded tables
        // ends up as the report's failure, under the name of GK.
        createLedgerViews(w.connection());
    });
}

UpgradeReport upgradeVatBooks(const QString& ledgerFolder)
{
    const QString path = databaseFile(ledgerFolder, Database::Kpi);
    const QString kpi = databaseName(Database::Kpi);
    // A KPI made here still goes through the steps below, so new and old books take the same path
    // and both get their views.
    if (!engine::databaseExists(path)) {
        try {
            createDatabase(Database::Kpi, path);
        } catch (const engine::EngineError& e) {
            return {{}, upgrade::failureMessage(kpi, e.message())};
        }
    }
    engine::Workspace ws(Holder);
    ws.attach(path, kpi);
    TableUpgrade ir{kpi, tableOf(Database::Kpi, QStringLiteral("KNJIGAIR"))};
    ir.rebuiltTags = {QStringLiteral("zap_st")};
    // Runs inside the table's transaction, after the rebuilt tags and before the missing ones are
    // added, so the definition read here already has the new zap_st.
    ir.last = [kpi](engine::Workspace& w) {
        // The older books kept sif_dok beside zap_st; with nothing else it is dropped.
        const engine::TableDef stored = w.connection().tableDef(kpi, QStringLiteral("KNJIGAIR"));
        // As zap_st was just rebuilt, two tags with sif_dok among them can only be that pair:
        // zap_st and sif_dok become zap_st alone. With a third tag present, sif_dok is kept.
        if (stored.tags.size() == 2 && stored.tag(QStringLiteral("sif_dok")))
            engine::tabletools::dropTag(w, kpi, stored.name, QStringLiteral("sif_dok"));
    };
    const QList<TableUpgrade> tables{ir,
                                     {kpi, tableOf(Database::Kpi, QStringLiteral("KNJIGAPR"))},
                                     {kpi, tableOf(Database::Kpi, QStringLiteral("KNJIGAUV"))}};
    return runUpgrade(ws, tables, [kpi](engine::Workspace& w, QString* current) {
        // KNJIGAUV is also in the list above: where it exists it is upgraded there, and where it
        // does not, runUpgrade skips it and it is made here. The tables must be complete before
        // the views that sum them.
        createMissing(w, Database::Kpi,
                      {QStringLiteral("KNJIGAUV"), QStringLiteral("KNJIGAIREU"), QStringLiteral("KNJIGAPREU")}, current);
        *current = kpi;
        engine::Connection& c = w.connection();
        createVatViews(c);
        // Both bounds are inclusive, so today for each gives a period of one day. Left unset, they
        // would be null in the comparison and no entry would count.
        setViewParameter(c, QString::fromLatin1(PeriodStartParameter), engine::Value(QDate::currentDate()));
        setViewParameter(c, QString::fromLatin1(PeriodEndParameter), engine::Value(QDate::currentDate()));
    });
}

} // namespace gk::schema
