/*
 * Checks how PreparedCache passes the names of prepared statements from one user to the next. A
 * text is in use from add() or take() until the matching release(), and take() answers an empty
 * string when it has no name to give. release() and clear() return the names that are let go, so
 * an empty list means that nothing left the cache. The tests need no database, because the names
 * are plain made-up strings.
 */
#include "engine/server/PreparedCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using gk::engine::server::PreparedCache;

TEST(PreparedCache, AStatementLetGoIsGivenToTheNextThatAsksTheSameAndLetGoOnlyWhenNoneUsesIt)
{
    PreparedCache cache;
    const std::string sql = "SELECT \"a\" FROM \"t\" WHERE \"b\" = $1";
    EXPECT_EQ(cache.take(sql), "");
    cache.add(sql, "gk1");
    EXPECT_EQ(cache.take(sql), "gk1"); // a second statement of the same text meanwhile
    // Two uses are open, one from add() and one from take(), so it takes two releases; neither
    // returns gk1, which stays for the take() that follows.
    EXPECT_EQ(cache.release(sql, "gk1"), std::vector<std::string>{});
    EXPECT_EQ(cache.release(sql, "gk1"), std::vector<std::string>{});
    EXPECT_EQ(cache.take(sql), "gk1");
    EXPECT_EQ(cache.take("SELECT \"a\" FROM \"t\""), "");

    // After a change of structure nothing prepared before is given again; the one still in use
    // goes when its statement lets it go, the unused ones at once.
    cache.add("SELECT 2", "gk2");
    EXPECT_EQ(cache.release("SELECT 2", "gk2"), std::vector<std::string>{});
    // gk1 was taken again above and is still in use, so clear() names gk2 alone.
    EXPECT_EQ(cache.clear(), std::vector<std::string>{"gk2"});
    EXPECT_EQ(cache.take(sql), "");
    cache.add(sql, "gk3");
    // The text now belongs to gk3, so release() has to go by the name as well: the outdated gk1 is
    // let go and gk3 stays.
    EXPECT_EQ(cache.release(sql, "gk1"), std::vector<std::string>{"gk1"});
    EXPECT_EQ(cache.take(sql), "gk3");
}

TEST(PreparedCache, AFullCacheLetsGoOfTheLeastRecentlyUsedOfThoseNoneUses)
{
    PreparedCache cache;
    const auto text = [](std::size_t i) { return "SELECT " + std::to_string(i); };
    const auto name = [](std::size_t i) { return "gk" + std::to_string(i); };
    cache.add(text(0), "busy"); // used throughout
    // With the busy one this makes exactly Capacity entries, so no release in the loop may push
    // anything out.
    for (std::size_t i = 1; i < PreparedCache::Capacity; ++i) {
        cache.add(text(i), name(i));
        EXPECT_TRUE(cache.release(text(i), name(i)).empty()) << i;
    }
    EXPECT_EQ(cache.take(text(1)), name(1)); // used again: now the most recent
    EXPECT_TRUE(cache.release(text(1), name(1)).empty());
    // One more than it holds: a quarter of the unused goes, the oldest first.
    cache.add(text(PreparedCache::Capacity), name(PreparedCache::Capacity));
    const std::vector<std::string> gone = cache.release(text(PreparedCache::Capacity), name(PreparedCache::Capacity));
    std::vector<std::string> oldest;
    // Starts at 2 because 0 is in use and 1 was just used again.
    for (std::size_t i = 2; i < 2 + PreparedCache::Capacity / 4; ++i)
        oldest.push_back(name(i));
    EXPECT_EQ(std::set<std::string>(gone.begin(), gone.end()), std::set<std::string>(oldest.begin(), oldest.end()));
    EXPECT_EQ(cache.size(), PreparedCache::Capacity + 1 - PreparedCache::Capacity / 4);
    EXPECT_EQ(cache.take(text(0)), "busy");
    EXPECT_EQ(cache.take(text(1)), name(1));
    EXPECT_EQ(cache.take(text(2)), "");
    EXPECT_EQ(cache.take(text(2 + PreparedCache::Capacity / 4)), name(2 + PreparedCache::Capacity / 4));
}

TEST(PreparedCache, TextsWhoseColumnsComeFromTheTableAreNotKeptForOthers)
{
    struct Case {
        const char* sql;
        bool kept;
    };
    const Case cases[] = {
        {"SELECT * FROM \"t\"", false},
        {"SELECT \"t\".* FROM \"t\"", false},
        {"SELECT \"a\", * FROM \"t\"", false},
        {"SELECT DISTINCT * FROM \"t\"", false},
        {"SELECT count(*) FROM \"t\"", true},
        {"INSERT INTO \"t\" (\"a\") VALUES ((SELECT max(\"a\") FROM \"t\") * 100)", true},
        {"SELECT \"a\" FROM \"t\" WHERE \"b\" = $1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(PreparedCache::keepable(c.sql), c.kept);
        PreparedCache cache;
        cache.add(c.sql, "gk1");
        // A text that is not kept is returned by its first release, one that is kept gives an
        // empty list.
        EXPECT_EQ(cache.release(c.sql, "gk1").empty(), c.kept);
        EXPECT_EQ(cache.take(c.sql).empty(), !c.kept);
    }
}
