/*
 * Gives each test schemas of its own on the PostgreSQL test server and as many drivers as it
 * opens, and drops the schemas when the test ends. SetUp must have filled the address first, since
 * open() and address() dereference it. open() attaches a database and sets `schema`, from which
 * table() and so createLines() build their names; rows() and one() read results back as text.
 */
#pragma once

#include "TestServer.h"

#include "engine/Connection.h"
#include "engine/server/PgDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace gk::test {

// Drivers on the test server over a schema of the test's own, dropped at the end.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        GK_NEED_SERVER(m_address);
        path = uniqueServerPath(QStringLiteral("GK"));
        m_paths << path;
    }
    void TearDown() override
    {
        // Each driver was built on a connection in m_connections, so the drivers go first; the
        // schemas are dropped last, after the fixture's own drivers are gone.
        m_drivers.clear();
        m_connections.clear();
        // TearDown also runs when SetUp was cut short, and the address may then be empty.
        if (m_address)
            dropServerSchemas(*m_address, m_paths);
    }
    const engine::ServerAddress& address() const { return *m_address; }
    QString anotherPath(const QString& stem)
    {
        // Noted before anything is created there, so TearDown drops it even if the test fails
        // halfway.
        m_paths << uniqueServerPath(stem);
        return m_paths.constLast();
    }
    // A new session (a workstation of its own) with the test's database attached.
    engine::server::PgDriver& open(engine::OpenMode mode = engine::OpenMode::Create, bool readOnly = false,
                                   const QString& at = {})
    {
        // Held by pointer, so a growing vector does not move the connection a driver was built on.
        m_connections.push_back(std::make_unique<engine::Connection>());
        m_drivers.push_back(std::make_unique<engine::server::PgDriver>(*m_connections.back(), *m_address));
        // Each call overwrites `schema`: after opening another path, table() names tables there.
        schema = m_drivers.back()->attach(at.isEmpty() ? path : at, QStringLiteral("GK"), mode, readOnly);
        return *m_drivers.back();
    }
    engine::Connection& connectionOf(std::size_t i) { return *m_connections.at(i); }
    // `"schema"."table"`
    QString table(const QString& name) const { return u'"' + schema + QStringLiteral("\".\"") + name + u'"'; }

    // A table as the engine creates it: record number, deleted mark, fields of every type.
    void createLines(engine::server::PgDriver& d, const QString& name = QStringLiteral("PROMGK"))
    {
        // A single arg() call fills all seven markers in one pass, so a percent sign in a
        // substituted text is not taken for a marker.
        d.exec(QStringLiteral("CREATE TABLE %1 (%2, \"_del\" INTEGER NOT NULL DEFAULT 0, "
                              "\"SIF_KON\" %3 NOT NULL DEFAULT '      ', \"DEBET\" %4 NOT NULL DEFAULT 0, "
                              "\"DATUM\" %5 NOT NULL DEFAULT '', \"ZAPRTA\" %6 NOT NULL DEFAULT 1, "
                              "\"OPOMBE\" %7 NOT NULL DEFAULT '')")
                   .arg(table(name), d.recnoColumnSql(), d.columnTypeSql(schema, QStringLiteral("CHAR(6)")),
                        d.columnTypeSql(schema, QStringLiteral("DECIMAL_INT(19,2)")),
                        d.columnTypeSql(schema, QStringLiteral("DATE_TEXT")),
                        d.columnTypeSql(schema, QStringLiteral("BOOL_INT")),
                        d.columnTypeSql(schema, QStringLiteral("MEMO_TEXT"))));
    }

    using Rows = std::vector<std::vector<std::string>>;
    // Every row of a statement, each column as its text ("NULL" for null).
    static Rows rows(engine::server::PgDriver& d, const QString& sql, const std::vector<std::string>& texts = {})
    {
        auto st = d.prepare(sql);
        // Parameters count from 1, so texts[0] goes to the first question mark.
        for (std::size_t i = 0; i < texts.size(); ++i)
            st->bindText(static_cast<int>(i) + 1, texts[i], false);
        Rows out;
        while (st->step()) {
            std::vector<std::string> row;
            for (int c = 0; c < st->columnCount(); ++c)
                row.push_back(st->columnIsNull(c) ? "NULL" : std::string(st->columnUtf8(c)));
            out.push_back(row);
        }
        return out;
    }
    static std::string one(engine::server::PgDriver& d, const QString& sql)
    {
        const Rows r = rows(d, sql);
        return r.empty() || r[0].empty() ? "<none>" : r[0][0];
    }

    QString path;
    QString schema;

private:
    std::optional<engine::ServerAddress> m_address;
    QStringList m_paths;
    std::vector<std::unique_ptr<engine::Connection>> m_connections;
    std::vector<std::unique_ptr<engine::server::PgDriver>> m_drivers;
};

} // namespace gk::test
