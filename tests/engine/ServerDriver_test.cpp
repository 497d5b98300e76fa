/*
 * Runs PgDriver against a live PostgreSQL server and checks that it behaves as the engine expects
 * of SQLite: record numbers, text order, savepoints, name lookup and the single writer. Tests
 * typically open one or more sessions on the fixture's database, create the PROMGK table with
 * createLines(), and read results back as text through one() or rows(). Where two sessions compete
 * for the writer lock, the second runs on its own thread and a CountingObserver on its connection
 * records the wait or gives it up.
 */
#include "ServerFixture.h"

#include "engine/Error.h"
#include "engine/server/PgSession.h"
#include "engine/server/PgStatement.h"

#include <unistd.h>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

using namespace gk::engine;
using namespace gk::engine::server;
using gk::test::ServerFixture;

namespace {

class ServerDriver : public ServerFixture {};

TEST_F(ServerDriver, GivesBackTheDeclaredTypesDefaultsAndSpelling)
{
    PgDriver& d = open();
    createLines(d);
    // Asked for in lower case although the table is stored as PROMGK, so the lookup must ignore
    // case.
    const QList<ConnectionDriver::Column> columns = d.columns(schema, QStringLiteral("promgk"));
    QStringList seen;
    for (const auto& c : columns)
        seen << c.name + u' ' + c.type + u' ' + c.defaultSql;
    // Name, type and default are joined by blanks, so an entry without a default, such as _recno,
    // ends in a blank.
    EXPECT_EQ(seen, QStringList({"_recno INTEGER ", "_del INTEGER 0", "SIF_KON CHAR(6) '      '",
                                 "DEBET DECIMAL_INT(19,2) 0", "DATUM DATE_TEXT ''", "ZAPRTA BOOL_INT 1",
                                 "OPOMBE MEMO_TEXT ''"}));
    EXPECT_EQ(d.storedTableName(schema, QStringLiteral("PromGK")), QStringLiteral("PROMGK"));
    EXPECT_EQ(d.tables(schema), QStringList{"PROMGK"});
}

TEST_F(ServerDriver, ValuesRoundTripExactly)
{
    PgDriver& d = open();
    createLines(d);
    auto insert = d.prepare(QStringLiteral("INSERT INTO %1 (\"SIF_KON\", \"DEBET\", \"ZAPRTA\", \"OPOMBE\") VALUES (?, ?, ?, ?)")
                                .arg(table("PROMGK")));
    insert->bindText(1, "12    ", false);
    // The largest 64-bit integer: a detour through floating point anywhere on the way would change
    // its last digits.
    insert->bindInt(2, 9223372036854775807LL);
    insert->bindInt(3, 0);
    insert->bindText(4, "šumniki ČŽŠ 'in' \"narekovaji\"", false);
    // step() tells whether there is a row to read, and an INSERT without RETURNING has none.
    EXPECT_FALSE(insert->step());
    auto read = d.prepare(QStringLiteral("SELECT \"SIF_KON\", \"DEBET\", \"ZAPRTA\", \"OPOMBE\", \"SIF_KON\" = ?, "
                                         "SUM(\"DEBET\") OVER (), \"ZAPRTA\" = 0 FROM %1")
                              .arg(table("PROMGK")));
    read->bindText(1, "12", false);
    ASSERT_TRUE(read->step());
    EXPECT_EQ(read->columnUtf8(0), "12    "); // trailing blanks kept
    EXPECT_EQ(read->columnInt(1), 9223372036854775807LL);
    EXPECT_TRUE(read->columnIsInteger(1));
    EXPECT_EQ(read->columnInt(2), 0);
    EXPECT_EQ(read->columnUtf8(3), "šumniki ČŽŠ 'in' \"narekovaji\"");
    EXPECT_EQ(read->columnInt(4), 0); // text compares exactly: blanks count
    EXPECT_EQ(read->columnInt(5), 9223372036854775807LL); // a numeric sum reads as the exact integer
    EXPECT_TRUE(read->columnIsInteger(5));
    EXPECT_EQ(read->columnInt(6), 1); // a boolean reads as 1
    EXPECT_EQ(read->columnUtf8(6), "1");
    EXPECT_EQ(read->columnName(0), QStringLiteral("SIF_KON"));
    EXPECT_EQ(read->columnDeclaredType(0), QStringLiteral("CHAR(6)"));
    EXPECT_EQ(read->columnDeclaredType(1), QStringLiteral("DECIMAL_INT(19,2)"));
    // A computed column comes from no table field, so it has no declared type.
    EXPECT_EQ(read->columnDeclaredType(5), QString());
    EXPECT_FALSE(read->step());

    auto nulls = d.prepare(QStringLiteral("SELECT NULL, max(\"DEBET\") FROM %1 WHERE false").arg(table("PROMGK")));
    // An aggregate without GROUP BY gives one row even over no rows, here with a NULL maximum.
    ASSERT_TRUE(nulls->step());
    EXPECT_TRUE(nulls->columnIsNull(0));
    EXPECT_TRUE(nulls->columnIsNull(1));
    // A NULL does not count as an integer, even in a numeric column.
    EXPECT_FALSE(nulls->columnIsInteger(1));
}

TEST_F(ServerDriver, OrdersAndComparesTextByItsBytes)
{
    PgDriver& d = open();
    createLines(d);
    // The first bytes decide: 1 is 0x31, B 0x42, the underscore 0x5F, a 0x61, b 0x62, and Č starts
    // with 0xC4 in UTF-8. A language's collation would put B next to b and Č after c.
    for (const char* key : {"b     ", "a     ", "B     ", "_     ", "Č     ", "b    x", "1     "}) {
        auto st = d.prepare(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES (?)").arg(table("PROMGK")));
        st->bindText(1, key, false);
        st->step();
    }
    const auto r = rows(d, QStringLiteral("SELECT \"SIF_KON\" FROM %1 ORDER BY \"SIF_KON\"").arg(table("PROMGK")));
    std::vector<std::string> order;
    for (const auto& row : r)
        order.push_back(row[0]);
    EXPECT_EQ(order, (std::vector<std::string>{"1     ", "B     ", "_     ", "a     ", "b     ", "b    x", "Č     "}));
    // The three are the padded b, which is longer than the bare one and so greater, then b with an
    // x at its end, and Č.
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM %1 WHERE \"SIF_KON\" > 'b'").arg(table("PROMGK"))), "3");
}

TEST_F(ServerDriver, NumbersRecordsAsSqliteNumbersRowids)
{
    PgDriver& d = open();
    createLines(d);
    const QString t = table("PROMGK");
    struct Step {
        const char* sql;
        // What lastInsertRowid() answers after the statement; a DELETE or UPDATE leaves the number
        // of the last insert in place.
        std::int64_t lastRowid;
    };
    // Gaps stay, an explicit number is taken as given, and the next is one past the highest.
    const Step steps[] = {
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('a')", 1},
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('b')", 2},
        {"INSERT INTO %1 (\"_recno\", \"SIF_KON\") VALUES (10, 'c')", 10},
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('d')", 11},
        {"DELETE FROM %1 WHERE \"_recno\" = 11", 11},
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('e')", 11},
        {"INSERT INTO %1 (\"SIF_KON\") SELECT 'f' UNION ALL SELECT 'g'", 13},
        {"UPDATE %1 SET \"_recno\" = \"_recno\" + 100 WHERE \"_recno\" > 10", 13},
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('h')", 114},
        {"DELETE FROM %1", 114},
        {"INSERT INTO %1 (\"SIF_KON\") VALUES ('i')", 1},
    };
    // The steps build on one another, so their order matters. With 10 to 13 stored, the UPDATE
    // moves 11, 12 and 13 to 111, 112 and 113, and the next insert gets 114. Once the table is
    // empty the count starts again at 1.
    for (const Step& s : steps) {
        d.exec(QString::fromUtf8(s.sql).arg(t));
        EXPECT_EQ(d.lastInsertRowid(), s.lastRowid) << s.sql;
    }
    auto st = d.prepare(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES (?)").arg(t));
    st->bindText(1, "j", false);
    st->step();
    // The last step left a single row numbered 1, so a prepared insert gets 2, just as a direct
    // one would.
    EXPECT_EQ(d.lastInsertRowid(), 2);
    EXPECT_EQ(d.changes(), 1);

    // A table renamed (as a pack renames its copy) is still numbered, by a session that never
    // saw the old name as well.
    createLines(d, QStringLiteral("KOPIJA"));
    d.exec(QStringLiteral("INSERT INTO %1 (\"_recno\", \"SIF_KON\") VALUES (7, 'k')").arg(table("KOPIJA")));
    d.exec(QStringLiteral("DROP TABLE %1").arg(t));
    d.exec(QStringLiteral("ALTER TABLE %1 RENAME TO \"PROMGK\"").arg(table("KOPIJA")));
    // Opened after the rename, so this session has met the table under its new name alone; the
    // highest number is 7 and the insert gets 8.
    PgDriver& later = open(OpenMode::Existing);
    later.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('l')").arg(t));
    EXPECT_EQ(later.lastInsertRowid(), 8);
}

TEST_F(ServerDriver, DuplicateKeyIsToldAndTakesBackOnlyItsStatement)
{
    PgDriver& d = open();
    createLines(d);
    d.exec(d.createIndexSql(schema, QStringLiteral("PROMGK$SIF_KON"), QStringLiteral("PROMGK"), true,
                            QStringLiteral("\"SIF_KON\"")));
    // In PostgreSQL an error spoils the whole open transaction until it is rolled back, at least
    // to a savepoint. The insert of 200 after the failure shows that the driver has undone just
    // the failed statement.
    d.beginWriteTransaction();
    EXPECT_TRUE(d.inTransaction());
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('100')").arg(table("PROMGK")));
    try {
        d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('100')").arg(table("PROMGK")));
        FAIL() << "a second key was stored";
    } catch (const DuplicateKeyError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Šifra že obstaja ("))) << e.message().toStdString();
    }
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('200')").arg(table("PROMGK")));
    d.exec(QStringLiteral("COMMIT"));
    EXPECT_FALSE(d.inTransaction());
    // Both good rows were committed, the one from before the failure and the one from after it.
    EXPECT_EQ(one(d, QStringLiteral("SELECT string_agg(\"SIF_KON\", ',' ORDER BY 1) FROM %1").arg(table("PROMGK"))),
              "100,200");
    const auto indexes = d.indexes(schema, QStringLiteral("PROMGK"));
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes[0].name, QStringLiteral("PROMGK$SIF_KON"));
    EXPECT_TRUE(indexes[0].unique);
    EXPECT_EQ(indexes[0].columns, QStringList{"SIF_KON"});
    d.exec(d.dropIndexSql(schema, QStringLiteral("PROMGK$SIF_KON")));
    EXPECT_TRUE(d.indexes(schema, QStringLiteral("PROMGK")).isEmpty());
}

TEST_F(ServerDriver, SavepointsTakeBackTheirLevelOnly)
{
    PgDriver& d = open();
    createLines(d);
    d.exec(d.createIndexSql(schema, QStringLiteral("PROMGK$SIF_KON"), QStringLiteral("PROMGK"), true,
                            QStringLiteral("\"SIF_KON\"")));
    const QString t = table("PROMGK");
    auto insert = d.prepare(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES (?)").arg(t));
    // One prepared statement serves all the rows, so it must be reset before it is bound again,
    // and it must stay usable after the duplicate key and across the rollbacks.
    const auto add = [&](const char* key) {
        insert->reset();
        insert->bindText(1, key, false);
        insert->step();
    };
    d.beginWriteTransaction();
    d.exec(QStringLiteral("SAVEPOINT gk0"));
    add("outer");
    d.exec(QStringLiteral("SAVEPOINT gk1"));
    add("inner");
    EXPECT_THROW(add("outer"), DuplicateKeyError); // takes back only itself
    add("inner2");
    // Undoes inner and inner2 but leaves gk1 itself open, so the next row is still inside it and
    // is kept by the RELEASE.
    d.exec(QStringLiteral("ROLLBACK TO gk1"));
    add("after");
    d.exec(QStringLiteral("RELEASE gk1"));
    d.exec(QStringLiteral("SAVEPOINT gk1"));
    add("gone");
    // Takes back gone alone: the row called after was already handed to gk0 when the first gk1 was
    // released.
    d.exec(QStringLiteral("ROLLBACK TO gk1"));
    d.exec(QStringLiteral("RELEASE gk1"));
    d.exec(QStringLiteral("RELEASE gk0"));
    d.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(one(d, QStringLiteral("SELECT string_agg(\"SIF_KON\", ',' ORDER BY \"_recno\") FROM %1").arg(t)),
              "outer,after");
}

TEST_F(ServerDriver, AttachRefusesWhatIsNotThereAndWritesToWhatIsOnlyRead)
{
    PgDriver& d = open();
    createLines(d);
    const QString missing = anotherPath(QStringLiteral("NI"));
    // databaseProblem() gives a text when the database cannot be opened and nothing when it can,
    // without throwing; open() on the same path throws.
    ASSERT_TRUE(d.databaseProblem(missing).has_value());
    EXPECT_TRUE(d.databaseProblem(missing)->contains(QStringLiteral("ne obstaja")));
    EXPECT_FALSE(d.databaseProblem(path).has_value());
    EXPECT_THROW(open(OpenMode::Existing, false, missing), EngineError);

    PgDriver& reader = open(OpenMode::ReadOnly, true);
    EXPECT_EQ(one(reader, QStringLiteral("SELECT count(*) FROM %1").arg(table("PROMGK"))), "0");
    try {
        reader.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('x')").arg(table("PROMGK")));
        FAIL() << "a read-only database took a write";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Podatki so samo za branje"))) << e.message().toStdString();
    }
    EXPECT_THROW(reader.exec(QStringLiteral("UPDATE \"PROMGK\" SET \"DEBET\" = 1")), SqlError); // named without it
    // Read through the writing session, to show that neither refused statement left anything
    // behind.
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM %1").arg(table("PROMGK"))), "0");
}

TEST_F(ServerDriver, AnUnqualifiedNameIsLookedForInTheAttachedDatabasesInTheirOrder)
{
    PgDriver& d = open();
    createLines(d);
    const QString second = anotherPath(QStringLiteral("SIFRANTI"));
    const QString secondSchema = d.attach(second, QStringLiteral("SIF"), OpenMode::Create, false);
    d.exec(QStringLiteral("CREATE TABLE \"%1\".\"PART\" (\"SIF\" text)").arg(secondSchema));
    // Both databases now have a PROMGK, but this one lacks _recno, so the query on that field
    // below would fail if the name led here.
    d.exec(QStringLiteral("CREATE TABLE \"%1\".\"PROMGK\" (\"SIF\" text)").arg(secondSchema));
    d.exec(QStringLiteral("INSERT INTO \"PART\" VALUES ('p')"));
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM \"PART\"")), "1");
    // The first attached database wins, as on SQLite.
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM \"PROMGK\" WHERE \"_recno\" IS NULL")), "0");
    // Once detached, the schema is no longer searched, so PART is unknown although it was found a
    // moment ago.
    d.detach(secondSchema);
    EXPECT_THROW(one(d, QStringLiteral("SELECT count(*) FROM \"PART\"")), SqlError);
}

TEST_F(ServerDriver, ADatabaseThatDoesNotOrderTextByBytesIsRefused)
{
    // The process number keeps test runs at the same time on one server from creating the same
    // database.
    const std::string name = "gk_collation_" + std::to_string(::getpid());
    PgSession admin(address());
    try {
        // PostgreSQL accepts a locale other than the template's when copying template0, but not in
        // general from other templates.
        admin.exec("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
    } catch (const SqlError& e) {
        GTEST_SKIP() << "the test user may not create databases: " << e.message().toStdString();
    }
    ServerAddress other = address();
    other.database = QString::fromStdString(name);
    Connection owner(Storage::folders());
    try {
        PgDriver refused(owner, other);
        // Records the failure without leaving the test, as FAIL() would, so the database is still
        // dropped below.
        ADD_FAILURE() << "a database ordering text by its language was taken";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("LC_COLLATE 'C'"))) << e.message().toStdString();
    }
    // PostgreSQL will not drop a database while someone is connected to it, so this waits until
    // the refused driver is out of scope.
    admin.exec("DROP DATABASE " + name);
}

TEST_F(ServerDriver, ADatabaseIsThereUntilRemovedAndChangesAreCounted)
{
    PgDriver& d = open();
    createLines(d);
    EXPECT_TRUE(d.databaseExists(path));
    EXPECT_FALSE(d.databaseExists(anotherPath(QStringLiteral("NI"))));
    const std::int64_t before = d.totalChanges();
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'x' FROM generate_series(1, 3)").arg(table("PROMGK")));
    d.exec(QStringLiteral("UPDATE %1 SET \"DEBET\" = 1 WHERE \"_recno\" < 3").arg(table("PROMGK")));
    // Three rows inserted and two updated, those numbered 1 and 2, make five; changes() counts the
    // last statement alone and so gives 2.
    EXPECT_EQ(d.totalChanges() - before, 5);
    EXPECT_EQ(d.changes(), 2);
    d.exec(QStringLiteral("CREATE TEMP TABLE \"T\" (a text)"));
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM %1.\"T\"").arg(d.temporarySchema())), "0");
    // The removal is done by a second session, so the first must ask the server again and not
    // answer from what it remembers.
    PgDriver& other = open(OpenMode::Existing);
    other.removeDatabase(path);
    EXPECT_FALSE(d.databaseExists(path));
}

TEST_F(ServerDriver, SchemaNamesAreDeterministicAndFitTheServer)
{
    // The folders are part of the name, with slashes turned into underscores, letters made small
    // and the extension left out; the doubled underscore comes from the leading slash.
    EXPECT_EQ(PgDriver::schemaForPath(QStringLiteral("/data/2024/GK.db")), QStringLiteral("gk__data_2024_gk"));
    EXPECT_EQ(PgDriver::schemaForPath(QStringLiteral("SIFRANTI.DB")), QStringLiteral("gk_sifranti"));
    const QString longPath = QStringLiteral("/a/very/long/folder/name/of/an/installation/with/years/2024/GK.db");
    const QString s = PgDriver::schemaForPath(longPath);
    // PostgreSQL cuts identifiers to 63 bytes, so a longer name would not be stored as given.
    EXPECT_LE(s.toUtf8().size(), 63);
    EXPECT_EQ(s, PgDriver::schemaForPath(longPath));
    // The paths differ in the year alone, near their end, so simply cutting the name to length
    // could give both the same schema.
    EXPECT_NE(s, PgDriver::schemaForPath(QStringLiteral("/a/very/long/folder/name/of/an/installation/with/years/2025/GK.db")));
}

TEST_F(ServerDriver, NameKeyIsEmptiedWhenItsFieldChangesAlone)
{
    PgDriver& d = open();
    createLines(d);
    d.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"_sk_OPOMBE\" TEXT").arg(table("PROMGK")));
    // The trigger must tell three updates apart: one that leaves the field alone, one that sets
    // field and key together, and one that changes the field by itself. In the last case the key
    // no longer fits the text and is set to NULL.
    d.exec(d.nameKeyTriggerSql(schema, QStringLiteral("PROMGK$_sk_OPOMBE"), QStringLiteral("PROMGK"),
                               QStringLiteral("OPOMBE"), QStringLiteral("_sk_OPOMBE")));
    const QString t = table("PROMGK");
    d.exec(QStringLiteral("INSERT INTO %1 (\"OPOMBE\", \"_sk_OPOMBE\") VALUES ('a', 'key-a')").arg(t));
    d.exec(QStringLiteral("UPDATE %1 SET \"DEBET\" = 5").arg(t));
    EXPECT_EQ(one(d, QStringLiteral("SELECT \"_sk_OPOMBE\" FROM %1").arg(t)), "key-a");
    d.exec(QStringLiteral("UPDATE %1 SET \"OPOMBE\" = 'b', \"_sk_OPOMBE\" = 'key-b'").arg(t));
    EXPECT_EQ(one(d, QStringLiteral("SELECT \"_sk_OPOMBE\" FROM %1").arg(t)), "key-b");
    d.exec(QStringLiteral("UPDATE %1 SET \"OPOMBE\" = 'c'").arg(t));
    EXPECT_EQ(one(d, QStringLiteral("SELECT \"_sk_OPOMBE\" FROM %1").arg(t)), "NULL");
    const auto columns = d.columns(schema, QStringLiteral("PROMGK"));
    // A column added later comes last, so columns() must keep the table's own order.
    EXPECT_EQ(columns.constLast().name, QStringLiteral("_sk_OPOMBE"));
}

TEST_F(ServerDriver, ALostSessionIsToldAsAnUnreachableServer)
{
    PgDriver& d = open();
    PgDriver& other = open(OpenMode::Existing);
    // Identifies the server process behind the first session, so that the other session can end
    // it; the first learns of this at its next statement.
    const std::string pid = one(d, QStringLiteral("SELECT pg_backend_pid()"));
    other.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromStdString(pid)));
    try {
        one(d, QStringLiteral("SELECT 1"));
        FAIL() << "a dead session answered";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ni dosegljiv"))) << e.message().toStdString();
    }
}

// Records that a wait began and ended. The flags are atomic because the waiting thread sets them
// while the test's thread reads them.
class CountingObserver : public LockWaitObserver {
public:
    void waitStarted() override { started = true; }
    // Answering false makes the driver give up the wait, which the waiting call reports as
    // WaitAbandoned.
    bool waiting(int) override { return !abandon; }
    void waitEnded() override { ended = true; }
    std::atomic<bool> started{false}, ended{false}, abandon{false};
};

// Asks again every 2 ms until the condition holds or the limit has passed. The condition is tried
// at least once, and the answer is false if it never held in time.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& what)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!what()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(ServerDriver, AStatementCountsOnFromTheHighestNumberAfterADeletionInItsTransaction)
{
    PgDriver& d = open();
    createLines(d);
    const QString t = table("PROMGK");
    const auto numbers = [&] {
        return one(d, QStringLiteral("SELECT string_agg(\"_recno\"::text, ',' ORDER BY \"_recno\") FROM %1").arg(t));
    };
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'a' FROM generate_series(1, 5)").arg(t));
    d.beginWriteTransaction();
    d.exec(QStringLiteral("DELETE FROM %1 WHERE \"_recno\" > 2").arg(t));
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'b' FROM generate_series(1, 3)").arg(t));
    // Rows 1 and 2 are left after the deletion, so the three new ones get 3, 4 and 5; the count
    // must see what its own transaction deleted.
    EXPECT_EQ(d.lastInsertRowid(), 5);
    d.exec(QStringLiteral("INSERT INTO %1 (\"_recno\", \"SIF_KON\") VALUES (9, 'c')").arg(t));
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'd' FROM generate_series(1, 2)").arg(t));
    EXPECT_EQ(d.lastInsertRowid(), 11); // the next statement counts from the row numbered as given
    d.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(numbers(), "1,2,3,4,5,9,10,11");

    // A table numbered the older way, with a max() at every row, gets the count of a statement
    // when its database is opened for writing, and numbers as before.
    const QString countOfAStatement =
        QStringLiteral("SELECT count(*) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n "
                       "ON n.oid = c.relnamespace WHERE n.nspname = '%1' AND t.tgname = 'gk_recno_first'")
            .arg(schema);
    ASSERT_EQ(one(d, countOfAStatement), "1");
    // Brings the table to the older state by removing the trigger that makes the count once for a
    // statement.
    d.exec(QStringLiteral("DROP TRIGGER gk_recno_first ON %1").arg(t));
    ASSERT_EQ(one(d, countOfAStatement), "0");
    open(OpenMode::Existing, true); // for reading only: nothing is changed
    EXPECT_EQ(one(d, countOfAStatement), "0");
    // Opening for writing puts the trigger back, and numbering goes on from 11, so the two rows
    // get 12 and 13.
    PgDriver& later = open(OpenMode::Existing);
    EXPECT_EQ(one(later, countOfAStatement), "1");
    later.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'e' FROM generate_series(1, 2)").arg(t));
    EXPECT_EQ(later.lastInsertRowid(), 13);
}

TEST_F(ServerDriver, ASecondWriterWaitsVisiblyAndThenSeesTheFirstsRows)
{
    PgDriver& first = open();
    createLines(first);
    PgDriver& second = open(OpenMode::Existing);
    CountingObserver observer;
    // The observer belongs to the second connection opened, the one that will have to wait.
    connectionOf(1).setLockWaitObserver(&observer);
    const QString insert = QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('%2')");

    first.beginWriteTransaction();
    first.exec(insert.arg(table("PROMGK"), "prvi"));
    std::atomic<bool> done{false};
    // This and the number below need no atomic: the writer thread fills them, and they are read
    // after join().
    std::string seen;
    std::int64_t numbered = 0;
    std::thread writer([&] {
        second.beginWriteTransaction();
        seen = one(second, QStringLiteral("SELECT string_agg(\"SIF_KON\", ',') FROM %1").arg(table("PROMGK")));
        second.exec(insert.arg(table("PROMGK"), "drugi"));
        numbered = second.lastInsertRowid();
        second.exec(QStringLiteral("COMMIT"));
        done = true;
    });
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return observer.started.load(); }));
    // The wait has been reported by now; the pause gives a writer that does not really wait the
    // time to finish and be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done) << "the second writer did not wait for the first";
    // The commit must come before join(), since the writer thread cannot end while the first
    // session holds the lock.
    first.exec(QStringLiteral("COMMIT"));
    writer.join();
    EXPECT_TRUE(observer.ended);
    // The second session must read the data as it is after the lock was gained; a view from before
    // the wait would miss this row and number its own as 1.
    EXPECT_EQ(seen, "prvi");
    EXPECT_EQ(numbered, 2) << "max + 1 over the first writer's row";
}

TEST_F(ServerDriver, SqlitesBeginImmediateTakesTheWriterLock)
{
    PgDriver& first = open();
    PgDriver& second = open(OpenMode::Existing);
    // Sent as plain SQL, and yet it must take the same lock as beginWriteTransaction(), as the
    // second session finds out below.
    first.exec(QStringLiteral("BEGIN IMMEDIATE"));
    EXPECT_TRUE(first.inTransaction());
    CountingObserver observer;
    observer.abandon = true;
    connectionOf(1).setLockWaitObserver(&observer);
    std::thread([&] { EXPECT_THROW(second.beginWriteTransaction(), WaitAbandoned); }).join();
    first.exec(QStringLiteral("COMMIT"));
    second.exec(QStringLiteral("BEGIN DEFERRED")); // takes nothing yet
    // Would have to wait if the deferred transaction of the second session already held the writer
    // lock.
    first.beginWriteTransaction();
    first.exec(QStringLiteral("COMMIT"));
    second.exec(QStringLiteral("ROLLBACK"));
}

TEST_F(ServerDriver, AnAbandonedWaitLeavesNoTransaction)
{
    PgDriver& first = open();
    PgDriver& second = open(OpenMode::Existing);
    CountingObserver observer;
    observer.abandon = true;
    connectionOf(1).setLockWaitObserver(&observer);
    first.beginWriteTransaction();
    // From another thread: a window of this very thread is told at once that it is in the way.
    EXPECT_THROW(second.beginWriteTransaction(), SqlError);
    EXPECT_FALSE(observer.started);
    // The first session still holds the lock here, and the observer ends the wait. Joining at once
    // lets the flags be checked after the wait is over.
    std::thread([&] { EXPECT_THROW(second.beginWriteTransaction(), WaitAbandoned); }).join();
    EXPECT_TRUE(observer.started);
    EXPECT_TRUE(observer.ended);
    EXPECT_FALSE(second.inTransaction());
    first.exec(QStringLiteral("ROLLBACK"));
    observer.abandon = false;
    // With the lock free again the same session can begin, so the abandoned attempt left no
    // half-open state behind.
    second.beginWriteTransaction();
    EXPECT_TRUE(second.inTransaction());
    second.exec(QStringLiteral("COMMIT"));
}

TEST_F(ServerDriver, AReadGivenUpMidwayLeavesTheTransactionWhole)
{
    PgDriver& d = open();
    createLines(d);
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") SELECT 'r' FROM generate_series(1, 5000)").arg(table("PROMGK")));
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "on its own");
        if (inTransaction)
            d.beginWriteTransaction();
        // Wide rows, so that the server is still sending when the walk stops.
        auto st = d.prepare(QStringLiteral("SELECT \"_recno\", repeat('x', 4000) FROM %1 ORDER BY 1").arg(table("PROMGK")));
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnInt(0), 1);
        st->reset(); // the walk stops after its first row
        // After a reset the statement runs anew, so the first row comes again and not the second.
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnInt(0), 1);
        // Destroys the statement itself, again after one row, unlike the reset() through the arrow
        // above. The insert that follows needs the session free of the unread rows.
        st.reset();
        d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('z')").arg(table("PROMGK")));
        if (inTransaction)
            d.exec(QStringLiteral("COMMIT"));
    }
    // The 5000 rows and one more from each of the two passes.
    EXPECT_EQ(one(d, QStringLiteral("SELECT count(*) FROM %1").arg(table("PROMGK"))), "5002");
}

// The memory this process holds in RAM, in kB, from the VmRSS line of Linux's status file. stol()
// skips the blanks after the label and stops before the unit; without such a line or file the
// answer is -1.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(ServerDriver, StreamsALargeResultWithoutHoldingIt)
{
    PgDriver& d = open();
    createLines(d);
    // 100,000 rows of about 300 bytes: some 30 MB if they were all held at once.
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\", \"DEBET\", \"OPOMBE\") SELECT lpad((i % 1000)::text, 6), i, "
                          "repeat('x', 300) FROM generate_series(1, 100000) i")
               .arg(table("PROMGK")));
    auto st = d.prepare(QStringLiteral("SELECT \"_recno\", \"DEBET\", \"OPOMBE\" FROM %1 ORDER BY \"_recno\"")
                            .arg(table("PROMGK")));
    // The number of buffered rows is not part of the general statement interface, so the test
    // needs the concrete class.
    auto* pg = dynamic_cast<PgStatement*>(st.get());
    ASSERT_NE(pg, nullptr);
    const long before = residentKb();
    ASSERT_TRUE(st->step());
    // The first row has already been stepped to, so it is counted and summed before the loop.
    std::int64_t count = 1, sum = st->columnInt(1), peakGrowth = 0;
    while (st->step()) {
        ++count;
        sum += st->columnInt(1);
        if (count < 50000) {
            // While no other statement uses the session, rows go straight to the reader and none
            // are set aside.
            ASSERT_EQ(pg->bufferedRows(), 0u);
        }
        // Sampled in the first half alone, because from row 50,000 on the rest is held in memory
        // on purpose.
        if (count % 10000 == 0 && count < 50000)
            peakGrowth = std::max<std::int64_t>(peakGrowth, residentKb() - before);
        if (count == 50000) {
            // Another statement meanwhile: the rest is read ahead, and nothing is lost.
            EXPECT_EQ(one(d, QStringLiteral("SELECT 7")), "7");
            EXPECT_GT(pg->bufferedRows(), 0u);
        }
    }
    EXPECT_EQ(count, 100000);
    // DEBET runs from 1 to 100,000, so the sum is 5,000,050,000; a row lost or given twice at the
    // switch to buffering would change it.
    EXPECT_EQ(sum, 100000LL * 100001 / 2);
    std::cout << "[ memory   ] 100,000 rows streamed, resident memory grew by at most " << peakGrowth
              << " kB over the first half\n";
    // The first half is about 15 MB of text, so holding it all would go well past this limit of 8
    // MB.
    EXPECT_LT(peakGrowth, 8 * 1024) << "kB grown while streaming the first half";
}

} // namespace
