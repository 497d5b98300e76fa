#include "domain/yearend/YearEnd.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TableTools.h"
#include "engine/Value.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>
#include <vector>

namespace gk::domain {

namespace {

using engine::Connection;
using engine::FieldDef;
using engine::quoteIdent;

const QString Gk = QStringLiteral("GK");
const QString Temp = QStringLiteral("TEMPSALD");
const QString Tempsald = QStringLiteral("tempsald");

// The user's recycle bin lives under the data folder; Qt makes the bin itself but not that
// folder, and when it cannot make a bin it fills one in the current folder (the ledger folder)
// instead, so the folder is made first.
bool toRecycleBin(const QString& path)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    return QFile::moveToTrash(path);
}

// tempsald is attached for the run and leaves with it, whether the transfer was done or not.
class TempsaldFile {
public:
    TempsaldFile(Connection& c, const QString& path, const FieldDef& amount) : m_c(c), m_path(path)
    {
        // Left by a run that was cut off: it holds nothing of value.
        if (engine::databaseExists(path, c.storage()))
            engine::removeDatabase(path, c.storage());
        c.attach(path, Temp, engine::OpenMode::Create);
        m_attached = true;
        createTable(c, Temp, {Tempsald, {FieldDef::C(QStringLiteral("sif_kon"), 10), amount}, {}});
    }
    ~TempsaldFile()
    {
        if (m_attached)
            m_c.detach(Temp);
        try {
            // Files go to the recycle bin, where the user looks for them; a server keeps no bin.
            if (m_c.onServer())
                engine::removeDatabase(m_path, m_c.storage());
            else if (QFileInfo::exists(m_path) && !toRecycleBin(m_path))
                QFile::remove(m_path); // no recycle bin for this drive: a temporary table need not be kept
        } catch (const engine::EngineError&) {
            // The next run removes what is left before it starts.
        }
    }
    TempsaldFile(const TempsaldFile&) = delete;
    TempsaldFile& operator=(const TempsaldFile&) = delete;

private:
    Connection& m_c;
    QString m_path;
    bool m_attached = false;
};

// The opening lines from tempsald: every field not described is blank, so a field an upgrade
// added later is blank too.
int writeOpeningLines(Connection& c, const engine::TableDef& promgk, const QDate& opening)
{
    QStringList columns{quoteIdent(QString::fromLatin1(engine::RecnoColumn)), quoteIdent(QString::fromLatin1(engine::DeletedColumn))};
    QStringList values{QStringLiteral("n"), QStringLiteral("0")};
    QList<std::pair<FieldDef, engine::Value>> bound;
    for (const FieldDef& f : promgk.fields) {
        columns << quoteIdent(f.name);
        const QString name = f.name.toLower();
        if (name == u"zap_st")
            values << QStringLiteral("n");
        else if (name == u"sif_kon")
            values << QStringLiteral("t.\"sif_kon\"");
        else if (name == u"debet")
            values << QStringLiteral("CASE WHEN t.\"debet\" > 0 THEN t.\"debet\" ELSE 0 END");
        else if (name == u"kredit")
            values << QStringLiteral("CASE WHEN t.\"debet\" < 0 THEN -t.\"debet\" ELSE 0 END");
        else {
            values << QStringLiteral("?");
            if (name == u"sif_nal")
                bound.append({f, engine::Value(QString::fromLatin1(OpeningDocument))});
            else if (name == u"datum_nal")
                bound.append({f, engine::Value(opening)});
            else if (name == u"tekst")
                bound.append({f, engine::Value(QString::fromLatin1(OpeningText))});
            else
                bound.append({f, engine::blankValue(f)});
        }
    }
    engine::Statement st = c.prepare(
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (SELECT row_number() OVER (ORDER BY \"_recno\") AS n, "
                       "\"sif_kon\", \"debet\" FROM %4 WHERE \"debet\" <> 0) t ORDER BY n")
            .arg(c.qualified(Gk, promgk.name), columns.join(u", "), values.join(u", "), c.qualified(Temp, Tempsald)));
    for (int i = 0; i < bound.size(); ++i)
        st.bind(i + 1, bound[i].first, bound[i].second);
    st.run();
    return c.changes();
}

} // namespace

QString tempsaldPath(const QString& ledgerFolder)
{
    return schema::databaseFile(ledgerFolder, Tempsald);
}

int transferToNewPeriod(engine::Workspace& ws, const QDate& today, const std::function<void(int)>& afterStep)
{
    Connection& c = ws.connection();
    const auto done = [&](int step) {
        if (afterStep)
            afterStep(step);
    };
    std::vector<std::unique_ptr<engine::Cursor>> held;
    for (const QString& t : {QStringLiteral("PROMGK"), QStringLiteral("PROMSA"), QStringLiteral("PROMKON")})
        if (!ws.holdsExclusively(Gk, t) && c.tableExists(Gk, t))
            held.push_back(std::make_unique<engine::Cursor>(ws, Gk, t, engine::Use::Exclusive));
    ensureAccountTurnover(ws);

    const engine::TableDef promgk = c.tableDef(Gk, QStringLiteral("PROMGK"));
    const QString lines = c.qualified(Gk, promgk.name);
    const QString items = c.qualified(Gk, QStringLiteral("PROMSA"));
    const TempsaldFile temp(c, tempsaldPath(QFileInfo(c.pathOf(Gk)).absolutePath()), promgk.field(QStringLiteral("debet")));
    int written = 0;
    ws.atomically([&] {
        ws.ensureWriting();
        // The trail keeps one entry a table for the transfer, not one for every line it
        // removes and writes: the year's lines stay in the safety copy and the old trail.
        const engine::audit::Suspended quiet(c);
        // 1. The balance of every account, in account order.
        c.exec(QStringLiteral("INSERT INTO %1 (\"_recno\", \"_del\", \"sif_kon\", \"debet\") "
                              "SELECT row_number() OVER (ORDER BY \"sif_kon\"), 0, \"sif_kon\", "
                              "sum(\"debet\") - sum(\"kredit\") FROM %2 WHERE \"_del\" = 0 "
                              "GROUP BY \"sif_kon\" ORDER BY \"sif_kon\"")
                   .arg(c.qualified(Temp, Tempsald), lines));
        done(1);
        // 2. The old lines go, cleared at once rather than row by row.
        quiet.withoutTriggers(Gk, promgk.name, [&] { c.exec(QStringLiteral("DELETE FROM %1").arg(lines)); });
        done(2);
        // 3-6. One line per account with a balance, the amount on its side, numbered, dated
        //      and named.
        written = writeOpeningLines(c, promgk, QDate(today.year(), 1, 1));
        for (int step = 3; step <= 6; ++step)
            done(step);
        // 7. The closed open items go for good, with what was marked deleted before; the rest
        //    are numbered in stored order, which packing made their record numbers.
        c.exec(QStringLiteral("UPDATE %1 SET \"_del\" = 1 WHERE \"zaprta\" <> 0 AND \"_del\" = 0").arg(items));
        engine::tabletools::pack(ws, Gk, QStringLiteral("PROMSA"));
        c.exec(QStringLiteral("UPDATE %1 SET \"zap_st\" = \"_recno\"").arg(items));
        done(7);
        rebuildAccountTurnover(ws);
        const QString summary = QStringLiteral("Prenos v novo obdobje na dan %1: %2 otvoritvenih knjižb")
                                    .arg(QDate(today.year(), 1, 1).toString(QStringLiteral("dd.MM.yyyy")))
                                    .arg(written);
        engine::audit::recordSummary(c, Gk, QStringLiteral("PROMGK"), summary);
        engine::audit::recordSummary(c, Gk, QStringLiteral("PROMSA"),
                                     QStringLiteral("Prenos v novo obdobje: zaprte postavke odstranjene, ostale "
                                                    "preštevilčene"));
        return true;
    });
    return written;
}

} // namespace gk::domain
