#pragma once

// The kept turnover against the plain sums of the stored lines, both read with SQL of the
// test's own, so that a fault shared by the program's queries cannot hide itself.

#include "engine/Connection.h"
#include "engine/Workspace.h"

#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <tuple>

namespace gk::test {

// (sif_kon, sif_ob, sif_sm) -> (debet, kredit, lines), amounts in cents.
using TurnoverByKey = std::map<std::tuple<QString, QString, QString>, std::tuple<qint64, qint64, qint64>>;

inline TurnoverByKey readByKey(engine::Connection& c, const QString& sql)
{
    TurnoverByKey rows;
    engine::Statement st = c.prepare(sql);
    while (st.step())
        rows[{st.columnText(0), st.columnText(1), st.columnText(2)}] = {st.columnInt(3), st.columnInt(4),
                                                                         st.columnInt(5)};
    return rows;
}

inline TurnoverByKey linesByKey(engine::Connection& c)
{
    return readByKey(c, QStringLiteral("SELECT sif_kon, sif_ob, sif_sm, sum(debet), sum(kredit), count(*) FROM %1 "
                                       "WHERE _del = 0 GROUP BY sif_kon, sif_ob, sif_sm")
                            .arg(c.qualified("GK", "PROMGK")));
}

// Rows of no lines are left out; they must hold no amount either.
inline TurnoverByKey keptByKey(engine::Connection& c)
{
    const QString kept = c.qualified("GK", "PROMKON");
    engine::Statement empty = c.prepare(
        QStringLiteral("SELECT count(*) FROM %1 WHERE st_knjizb = 0 AND (debet <> 0 OR kredit <> 0)").arg(kept));
    empty.step();
    EXPECT_EQ(empty.columnInt(0), 0) << "a kept row of no lines holds an amount";
    return readByKey(c, QStringLiteral("SELECT sif_kon, sif_ob, sif_sm, debet, kredit, st_knjizb FROM %1 "
                                       "WHERE _del = 0 AND st_knjizb <> 0")
                            .arg(kept));
}

inline std::string describe(const TurnoverByKey& rows)
{
    std::string out;
    for (const auto& [key, sums] : rows)
        out += QStringLiteral("[%1|%2|%3] %4/%5/%6\n")
                   .arg(std::get<0>(key), std::get<1>(key), std::get<2>(key))
                   .arg(std::get<0>(sums))
                   .arg(std::get<1>(sums))
                   .arg(std::get<2>(sums))
                   .toStdString();
    return out;
}

inline void expectKeptTurnoverMatchesTheLines(engine::Workspace& ws)
{
    engine::Connection& c = ws.connection();
    ASSERT_TRUE(c.tableExists("GK", "PROMKON"));
    EXPECT_EQ(describe(keptByKey(c)), describe(linesByKey(c)));
}

} // namespace gk::test
