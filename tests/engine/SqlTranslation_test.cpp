#include "engine/server/SqlTranslation.h"

#include <gtest/gtest.h>

using gk::engine::server::translateSql;

namespace {

struct Case {
    const char* sqlite;
    const char* server;
    int parameters;
};

class Translation : public ::testing::TestWithParam<Case> {};

TEST_P(Translation, GivesTheServersText)
{
    const Case& c = GetParam();
    const auto t = translateSql(c.sqlite);
    EXPECT_EQ(t.sql, c.server);
    EXPECT_EQ(t.parameters, c.parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    ::testing::Values(
        Case{"SELECT 1", "SELECT 1", 0},
        Case{"SELECT * FROM t WHERE a = ? AND b = ?", "SELECT * FROM t WHERE a = $1 AND b = $2", 2},
        // A question mark inside a literal is text, and '' does not end the literal.
        Case{"SELECT 'a?b', ? FROM t", "SELECT 'a?b', $1 FROM t", 1},
        Case{"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
        Case{"SELECT '''', ?", "SELECT '''', $1", 1},
        // Quoted identifiers fold to lower case; a ? or a quote inside one is part of the name.
        Case{"SELECT \"KONTO\" FROM \"GK\".\"PROMGK\" WHERE \"Sif_Nal\" = ?",
             "SELECT \"konto\" FROM \"gk\".\"promgk\" WHERE \"sif_nal\" = $1", 1},
        Case{"SELECT \"A?B\", ?", "SELECT \"a?b\", $1", 1},
        Case{"SELECT \"SAY \"\"HI\"\"\" FROM t", "SELECT \"say \"\"hi\"\"\" FROM t", 0},
        // Only ASCII letters fold, as SQLite compares them.
        Case{"SELECT \"ŠIFRA\"", "SELECT \"Šifra\"", 0},
        // Literals keep their case; comments are left alone with what is in them.
        Case{"SELECT 'ABC' -- what? \"X\"\n, ?", "SELECT 'ABC' -- what? \"X\"\n, $1", 1},
        Case{"SELECT /* a ? 'b */ ?", "SELECT /* a ? 'b */ $1", 1},
        Case{"SELECT ?2, ?1, ?", "SELECT $2, $1, $3", 3},
        // Several statements stay several.
        Case{"UPDATE \"T\" SET \"A\" = 1; DELETE FROM \"T\"", "UPDATE \"t\" SET \"a\" = 1; DELETE FROM \"t\"", 0},
        // An unterminated literal is passed on as it is, for the server to refuse.
        Case{"SELECT 'abc ?", "SELECT 'abc ?", 0}));

TEST(TranslationSpellings, ResultColumnsReadAsWritten)
{
    const auto t = translateSql("SELECT \"KONTO\", \"Saldo\", \"lower\" FROM \"PROMGK\"");
    EXPECT_EQ(t.spellingOf("konto"), "KONTO");
    EXPECT_EQ(t.spellingOf("saldo"), "Saldo");
    EXPECT_EQ(t.spellingOf("lower"), "lower");
    EXPECT_EQ(t.spellingOf("count"), "count");
}

} // namespace
