/*
 * Builds a source installation for the storage moves and lists where each database goes. SetUp
 * creates it under izvor, adds rows by plain SQL and settles whether a server takes part. The path
 * lists swap the izvor prefix for another folder, and a second leg starts from the targets of the
 * first. Either side can then be read out as a list of texts and compared. What went to a server
 * is dropped in TearDown, since removing the temporary folder does not reach it.
 */
#include "MoveFixture.h"

#include "../engine/TestServer.h"

#include "domain/installation/Installation.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace gk::test {

using domain::MovedDatabase;

std::optional<engine::Storage> testServer()
{
    const std::optional<engine::ServerAddress> address = testServerAddress();
    if (!address)
        return std::nullopt;
    return engine::Storage::onServer(*address);
}

std::optional<QString> unreachable(const engine::Storage& storage)
{
    try {
        engine::Connection c(storage);
        // Only the fact of an answer counts, so the result is dropped. An EngineError from
        // connecting or from the query becomes the reason returned; other exceptions pass through.
        c.driver().databaseProblem(QStringLiteral("/gk-dosegljivost/GK.db"));
        return std::nullopt;
    } catch (const engine::EngineError& e) {
        return e.message();
    }
}

void MoveFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    const QString start = place(QStringLiteral("izvor"));
    domain::createInstallation(start, {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
    ledger = QDir(start).filePath(QString::number(QDate::currentDate().year()));
    sifranti = schema::databaseFile(QDir(start).filePath(QStringLiteral("common")), schema::Database::Sifranti);
    addLines(2500); // more than one batch of the copy
    addPartners();

    server = testServer();
    const bool required = testServerRequired();
    if (server) {
        if (const std::optional<QString> why = unreachable(*server)) {
            // Reset before FAIL, because GoogleTest runs TearDown even after a failed SetUp and
            // would otherwise try to drop schemas on a server that does not answer. When no server
            // is required, the reset makes firstTarget fall back to folders.
            server.reset();
            if (required)
                FAIL() << "the test server does not answer: " << why->toStdString();
        }
    } else if (required) {
        FAIL() << "GK_TEST_SERVER_REQUIRED=1, but GK_TEST_SERVER_HOST names no server";
    }
}

void MoveFixture::TearDown()
{
    if (!server)
        return;
    // Everything a test put on the server lies under its own temporary folder's paths.
    const QString from = place(QStringLiteral("izvor"));
    QStringList files{sifranti, schema::databaseFile(from, QString::fromLatin1(schema::PodaName))};
    for (const QString& year : {ledger, QDir(from).filePath(QStringLiteral("prejsnje"))})
        files << schema::databaseFile(year, schema::Database::Gk) << schema::databaseFile(year, schema::Database::Kpi)
              << schema::databaseFile(year, QString::fromLatin1(schema::ObrestiName));
    QStringList paths;
    // Only paths below cilj are dropped, so a test that moves to the server has to use that folder
    // name. Cutting off the izvor prefix leaves the rest with its leading slash: izvor/common/x
    // becomes cilj/common/x.
    for (const QString& file : files)
        paths << place(QStringLiteral("cilj")) + file.mid(from.size());
    dropServerSchemas(server->server, paths);
}

QString MoveFixture::place(const QString& folder) const
{
    return QDir(dir.path()).filePath(folder);
}

QList<MovedDatabase> MoveFixture::databases(const QString& folder) const
{
    QList<MovedDatabase> list = domain::installationDatabases(folders, place(QStringLiteral("izvor")), ledger, sifranti);
    const QString from = place(QStringLiteral("izvor"));
    for (MovedDatabase& db : list)
        db.target = place(folder) + db.source.mid(from.size());
    return list;
}

QList<MovedDatabase> MoveFixture::onward(const QList<MovedDatabase>& first, const QString& folder) const
{
    QList<MovedDatabase> list = first;
    const QString from = place(QStringLiteral("izvor"));
    for (MovedDatabase& db : list) {
        // The izvor path is kept before source is overwritten, because from.size() fits only that
        // prefix. Cutting the first leg's target instead would go wrong as soon as its folder name
        // had another length, as cilj has.
        const QString original = db.source;
        db.source = db.target;
        db.target = place(folder) + original.mid(from.size());
    }
    return list;
}

void MoveFixture::addLines(int n)
{
    engine::Workspace ws(QStringLiteral("test"));
    ws.attach(schema::databaseFile(ledger, schema::Database::Gk), QStringLiteral("GK"));
    ws.attach(sifranti, QStringLiteral("SIFRANTI"));
    const QString promgk = ws.connection().qualified("GK", "PROMGK");
    // Row i = 2 gets zap_st 1002, document B1, account 1000 and a debit of 202 cents; row 3 gets
    // the same document, account 7600 and a credit of 303. The blank in "i % 2" has to stay:
    // written as %2 it would be a place marker and QString::arg would put n there.
    ws.connection().exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                       "INSERT INTO %1 (zap_st, sif_nal, datum_nal, sif_kon, sif_protikon, debet, kredit, tekst) "
                       "SELECT i + 1000, printf('%-10s', 'B' || (i / 2)), '%3-05-01', CASE i % 2 WHEN 0 THEN "
                       "'1000      ' ELSE '7600      ' END, '1200      ', CASE i % 2 WHEN 0 THEN i * 101 ELSE 0 END, "
                       "CASE i % 2 WHEN 0 THEN 0 ELSE i * 101 END, printf('%-30s', 'VRSTICA ' || i) FROM n; "
                       "UPDATE %1 SET _del = 1 WHERE _recno % 7 = 3")
            .arg(promgk)
            .arg(n)
            .arg(QDate::currentDate().year()));
    // The INSERT went past the posting tools, so the turnover is computed afresh from the lines
    // before a test moves the ledger.
    domain::recomputeTurnover(ws);
}

void MoveFixture::addPartners()
{
    engine::Connection c;
    c.attach(sifranti, QStringLiteral("SIFRANTI"));
    const QString part = c.qualified("SIFRANTI", "PART");
    // Codes count up from 900 in the order of the names, so ČEBELA gets 904, the row whose key is
    // cleared at the end. Changing the list shifts that.
    int code = 900;
    for (const char* name : {"ŽITO", "CVET", "ŠOLA", "ZEBRA", "ČEBELA", "SOKOL", "DOM"}) {
        engine::Statement st = c.prepare(QStringLiteral("INSERT INTO %1 (sif_pp, naz_pp) VALUES (?, ?)").arg(part));
        st.bindText(1, QString::number(code++).leftJustified(10));
        st.bindText(2, QString::fromUtf8(name).leftJustified(30));
        st.run();
    }
    // Written as another program writes: the keys are left to the engine, one is gone.
    engine::Workspace ws(QStringLiteral("test"));
    ws.attach(sifranti, QStringLiteral("SIFRANTI"));
    {
        // The inner block closes this cursor before the UPDATE, so the ordered read is over when
        // the key is cleared.
        engine::Cursor p(ws, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
        p.setOrder(QStringLiteral("naz_pp"));
        p.first();
    }
    ws.connection().exec(QStringLiteral("UPDATE %1 SET _sk_naz_pp = NULL WHERE sif_pp = '904       '")
                             .arg(ws.connection().qualified("SIFRANTI", "PART")));
}

std::unique_ptr<engine::Connection> openMoved(const engine::Storage& storage, const QList<MovedDatabase>& databases,
                                              bool atTarget)
{
    auto c = std::make_unique<engine::Connection>(storage);
    // The alias is the same on both sides, so one SQL text serves the source and the target.
    for (const MovedDatabase& db : databases)
        c->attach(atTarget ? db.target : db.source, db.alias);
    return c;
}

QStringList MoveFixture::contents(const engine::Storage& storage, const QList<MovedDatabase>& databases, bool atTarget)
{
    QStringList out;
    auto c = openMoved(storage, databases, atTarget);
    for (const MovedDatabase& db : databases) {
        QStringList tables = c->tables(db.alias);
        // Storages may list tables and columns in different order or case. Sorting both, with
        // tables in upper case and columns in lower case, lets the two listings be compared as
        // they are.
        tables.sort(Qt::CaseInsensitive);
        for (const QString& table : tables) {
            QStringList names;
            for (const auto& col : c->driver().columns(c->unquotedSchema(db.alias), table))
                names << engine::quoteIdent(col.name.toLower());
            names.sort();
            out << db.alias + u'.' + table.toUpper() + u':' + names.join(u',');
            engine::Statement st = c->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_recno\"")
                                                  .arg(names.join(u", "), c->qualified(db.alias, table)));
            while (st.step()) {
                QStringList row;
                // NULL is written as a word so that it stays apart from an empty text.
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i));
                out << row.join(u'|');
            }
        }
    }
    return out;
}


} // namespace gk::test
