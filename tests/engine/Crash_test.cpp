/*
 * Kills a child process with SIGKILL at random moments while it commits numbered batches of rows,
 * and checks after each kill that the database holds whole batches only. crashRepeatedly runs the
 * rounds on one database: it starts the child at the batch after the last one found, collects the
 * commits it reports, kills it and calls checkDatabase. The last batch found is carried from round
 * to round, so each check also covers what earlier rounds left. The three tests differ in the
 * writing mode given to the child and in the number of kills.
 */
#include "ChildProcess.h"
#include "TestDb.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace gk::engine;
using gk::test::ChildProcess;
using gk::test::TestDb;

namespace {


// A seed given in the environment repeats an earlier run's draws; otherwise two random draws are
// joined into one 64-bit seed.
std::uint64_t crashSeed()
{
    if (const char* s = std::getenv("GK_CRASH_SEED"))
        return std::strtoull(s, nullptr, 10);
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ rd();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + " | ";
    return s;
}

// The child's layout: batch rows tagged "B<n>" carrying the batch size in kredit, the totals
// row at zap_st 0, "X<n>" rows that only a rolled-back level ever wrote.
struct Batch {
    // Sizes are in hundredths, as kredit is read: a batch of 3 rows carries 3.00, which arrives
    // here as 300.
    std::int64_t rows = 0;
    std::int64_t minSize = 0;
    std::int64_t maxSize = 0;
};

// Opens the database as the next workstation would after the crash and checks that it holds
// exactly the whole batches 1..N, N being the last batch reported committed or the one after.
void checkDatabase(const QString& path, const std::vector<std::int64_t>& reported, std::int64_t* lastBatch)
{
    Workspace ws(QStringLiteral("Pregled"));
    ws.attach(path, QStringLiteral("GK"));
    Connection& c = ws.connection();
    if (!c.onServer()) { // a server rolls back a killed session's transaction itself
        Statement st = c.prepare(QStringLiteral("PRAGMA integrity_check"));
        QStringList result;
        while (st.step())
            result << st.columnText(0);
        ASSERT_EQ(result, QStringList{QStringLiteral("ok")});
    }
    const QString table = c.qualified(QStringLiteral("GK"), QStringLiteral("PROMGK"));
    std::map<std::int64_t, Batch> batches;
    std::int64_t rows = 0, debet = 0;
    {
        Statement st = c.prepare(QStringLiteral("SELECT trim(sif_nal), count(*), min(kredit), max(kredit), sum(debet) "
                                                "FROM %1 WHERE _del = 0 AND zap_st <> 0 GROUP BY sif_nal")
                                     .arg(table));
        while (st.step()) {
            const QString tag = st.columnText(0);
            ASSERT_TRUE(tag.startsWith(u'B')) << "rows of a rolled-back level or unknown rows: " << tag.toStdString();
            batches[tag.mid(1).toLongLong()] = {st.columnInt(1), st.columnInt(2), st.columnInt(3)};
            rows += st.columnInt(1);
            debet += st.columnInt(4);
        }
    }
    for (const auto& [n, b] : batches) {
        SCOPED_TRACE(testing::Message() << "batch " << n);
        // Both checks are needed: equal sizes show that the rows agree with each other, and rows *
        // 100 shows that none is missing.
        EXPECT_EQ(b.minSize, b.maxSize);
        EXPECT_EQ(b.rows * 100, b.minSize) << "a batch only partly written";
    }
    {
        Statement st = c.prepare(QStringLiteral("SELECT debet, kredit FROM %1 WHERE zap_st = 0").arg(table));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt(0), debet) << "totals row out of step with the rows";
        EXPECT_EQ(st.columnInt(1), rows * 100) << "totals row out of step with the rows";
        EXPECT_FALSE(st.step());
    }
    const std::int64_t last = batches.empty() ? 0 : batches.rbegin()->first;
    // Batches are numbered from 1 and the map is sorted, so a count equal to the highest number
    // leaves no gap: 1, 2, 4 gives 3 against 4.
    EXPECT_EQ(std::int64_t(batches.size()), last) << "a batch missing below the last one";
    // With nothing reported in this round, the batches found after the previous kill are what must
    // still be there.
    const std::int64_t lastReported = reported.empty() ? *lastBatch : reported.back();
    EXPECT_GE(last, lastReported) << "a batch reported committed is lost";
    // The child can be killed after a commit but before reporting it, so one batch more is
    // allowed.
    EXPECT_LE(last, lastReported + 1) << "batches beyond the one in flight";
    *lastBatch = last;
}

// Starts the child writing batches in `mode`, kills it at a random moment `kills` times and
// checks the database after every kill.
void crashRepeatedly(const QString& mode, int kills, int maxDelayMs)
{
    const std::uint64_t seed = crashSeed();
    std::cout << "[ seed     ] GK_CRASH_SEED=" << seed << " replays the kill delays\n";
    testing::Test::RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 rng(seed);

    TestDb db;
    {
        // The totals row starts at zero, so the check holds even if a kill comes before any batch.
        // The block closes this workspace before the first child starts.
        auto ws = db.workspace();
        Cursor c(*ws, "GK", "PROMGK");
        c.appendRow({Value::integer(0), Value("SKUPAJ"), Value(QDate(2026, 1, 31)), Value(""), Decimal(0, 2),
                     Decimal(0, 2), Value(""), Value(false), Value("")});
    }
    std::int64_t last = 0;
    int reportedCount = 0, unreportedKept = 0, journals = 0;
    for (int k = 0; k < kills; ++k) {
        // Counting commits first keeps the kills spread over whole batches however slow the disk.
        const int batchesFirst = std::uniform_int_distribution<int>(0, 2)(rng);
        // Both draws use the one generator, so their order must stay as it is for a seed to replay
        // the same delays.
        const int delayMs = std::uniform_int_distribution<int>(0, maxDelayMs)(rng);
        SCOPED_TRACE(testing::Message() << "GK_CRASH_SEED=" << seed << ", kill " << k << " after " << batchesFirst
                                        << " batches and " << delayMs << " ms");
        ChildProcess child(GK_ENGINE_CHILD, {QStringLiteral("batches"), db.path, mode, QString::number(last + 1)});
        ASSERT_EQ(child.line(10000), std::optional<std::string>("ready"));
        std::vector<std::string> lines;
        for (int b = 0; b < batchesFirst; ++b) {
            const std::optional<std::string> l = child.line(10000);
            ASSERT_TRUE(l.has_value()) << "the child stopped writing";
            lines.push_back(*l);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const int status = child.kill();
        // The pipe can still hold commits reported before the kill. They count as reported, so
        // they are read before the check.
        for (const std::string& l : child.rest(5000))
            lines.push_back(l);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself: " << joined(lines);
        std::vector<std::int64_t> reported;
        for (const std::string& l : lines) {
            ASSERT_EQ(l.rfind("committed ", 0), 0u) << l;
            reported.push_back(std::stoll(l.substr(10)));
        }
        // Has to come before checkDatabase, which opens the database and so lets SQLite roll back
        // and remove the journal.
        journals += QFile::exists(db.path + QStringLiteral("-journal"));
        // checkDatabase overwrites last, and the count below needs the old value when nothing was
        // reported: 7 before and 8 now counts one.
        const std::int64_t before = last;
        ASSERT_NO_FATAL_FAILURE(checkDatabase(db.path, reported, &last));
        reportedCount += static_cast<int>(reported.size());
        unreportedKept += last > (reported.empty() ? before : reported.back());
    }
    std::cout << "[ crashes  ] " << mode.toStdString() << ": " << kills << " kills, " << journals
              << " with a journal left behind, " << last << " batches kept (" << reportedCount << " reported, "
              << unreportedKept << " committed just before the kill)\n";
    // Without this the kills proved nothing: none landed inside a transaction.
    if (!gk::test::onServer()) {
        EXPECT_GT(journals, 0);
    }
}

} // namespace

TEST(Crash, KilledWhileCommittingBatchesLosesNoCommittedBatchAndKeepsNoHalfOne)
{
    crashRepeatedly(QStringLiteral("plain"), 40, 30);
}

// An X row that outlived its rolled-back level would fail the tag check in checkDatabase.
TEST(Crash, KilledInsideNestedLevelsKeepsOnlyWholeOuterTransactions)
{
    crashRepeatedly(QStringLiteral("nested"), 25, 30);
}

TEST(Crash, KilledInsideATableBufferStoreKeepsTheStoreWholeOrNotAtAll)
{
    crashRepeatedly(QStringLiteral("buffered"), 25, 30);
}
