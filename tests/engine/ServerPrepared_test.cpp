// What a server session keeps: statements prepared, by their text, for the next statement of
// the same text (a change of a table's structure must not leave one answering as the table
// was), and the session that checks which databases exist.
#include "ServerFixture.h"

#include "engine/server/PgStatement.h"

using namespace gk::engine;
using namespace gk::engine::server;
using gk::test::ServerFixture;

namespace {

class ServerPrepared : public ServerFixture {
protected:
    std::string preparedOnServer(PgDriver& d) { return one(d, QStringLiteral("SELECT count(*) FROM pg_prepared_statements")); }
};

TEST_F(ServerPrepared, TheSameTextIsPreparedOnceForEveryStatementOfIt)
{
    PgDriver& d = open();
    createLines(d);
    const QString sql = QStringLiteral("SELECT \"SIF_KON\" FROM %1 WHERE \"_recno\" = ?").arg(table("PROMGK"));
    { auto st = d.prepare(sql); }
    const std::string before = preparedOnServer(d);
    for (int i = 0; i < 3; ++i) {
        auto st = d.prepare(sql);
        auto again = d.prepare(sql); // two at once share it too
        st->bindInt(1, 1);
        EXPECT_FALSE(st->step());
    }
    EXPECT_EQ(preparedOnServer(d), before);
}

TEST_F(ServerPrepared, AStatementPreparedAgainAfterTheTableChangedReadsTheTableAsItIsNow)
{
    PgDriver& d = open();
    createLines(d);
    d.exec(QStringLiteral("INSERT INTO %1 (\"SIF_KON\") VALUES ('a')").arg(table("PROMGK")));
    // A column's type changed here.
    const QString named = QStringLiteral("SELECT \"SIF_KON\" FROM %1").arg(table("PROMGK"));
    {
        auto st = d.prepare(named);
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnDeclaredType(0), QStringLiteral("CHAR(6)"));
    }
    d.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN \"SIF_KON\" TYPE text").arg(table("PROMGK")));
    {
        auto st = d.prepare(named);
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnUtf8(0), "a");
        EXPECT_EQ(st->columnDeclaredType(0), QString());
    }
    // A column added by another station, to a statement that takes the table's columns.
    PgDriver& elsewhere = open(OpenMode::Existing);
    const QString all = QStringLiteral("SELECT * FROM %1").arg(table("PROMGK"));
    int columns = 0;
    {
        auto st = d.prepare(all);
        ASSERT_TRUE(st->step());
        columns = st->columnCount();
    }
    elsewhere.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"NOVO\" integer NOT NULL DEFAULT 0").arg(table("PROMGK")));
    auto st = d.prepare(all);
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->columnCount(), columns + 1);
}

} // namespace

namespace {

// Whether a database exists is asked on a session the thread keeps: the answer is the server's
// at the moment of asking, never one remembered.
TEST_F(ServerPrepared, WhetherADatabaseExistsIsTheServersAnswerAtTheMomentOfAsking)
{
    const Storage server = Storage::onServer(address());
    const QString other = anotherPath(QStringLiteral("NOVA"));
    EXPECT_FALSE(databaseExists(other, server));
    {
        Connection c(server);
        c.attach(other, QStringLiteral("N"), OpenMode::Create);
    }
    EXPECT_TRUE(databaseExists(other, server));
    removeDatabase(other, server);
    EXPECT_FALSE(databaseExists(other, server));
}

} // namespace
