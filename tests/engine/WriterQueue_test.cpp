/*
 * Checks when a writer pauses before its next transaction: only if it has just committed while
 * another queue on the same database is flagged as waiting. Two WriterQueue objects in one process
 * play the two writers, and the time spent in beforeBegin is the evidence.
 */
#include "TestDb.h"
#include "engine/WriterQueue.h"

#include <gtest/gtest.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

std::chrono::microseconds timeOf(const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

TEST(WriterQueue, AWriterThatJustCommittedStepsAsideOnlyForAWaitingOne)
{
    GK_FOLDERS_ONLY("the queue of writers at a lock file beside the database file");
    TestDb db;
    { auto ws = db.workspace(); Cursor c(*ws, "GK", "PROMGK"); } // the lock file is there now
    WriterQueue waiting;
    WriterQueue winner;
    waiting.setDatabase(db.path);
    winner.setDatabase(db.path);

    winner.ended();
    EXPECT_LT(timeOf([&] { winner.beforeBegin(); }), WriterQueue::StepAside) << "nobody waits: no pause";

    waiting.setWaiting(true);
    winner.ended();
    EXPECT_GE(timeOf([&] { winner.beforeBegin(); }), WriterQueue::StepAside) << "another waits: its turn";

    // The waiting flag is still up here, so only the time passed since ended explains the missing
    // pause.
    std::this_thread::sleep_for(WriterQueue::Recently * 2);
    EXPECT_LT(timeOf([&] { winner.beforeBegin(); }), WriterQueue::StepAside) << "not just committed: no pause";

    waiting.setWaiting(false);
    winner.ended();
    EXPECT_LT(timeOf([&] { winner.beforeBegin(); }), WriterQueue::StepAside) << "the flag is down again";
}
