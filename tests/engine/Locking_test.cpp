#include "engine/Error.h"
#include "engine/TableLock.h"
#include "engine/server/PgDriver.h"
#include "engine/server/PgSession.h"
#include "engine/server/ServerTableLock.h"
#include "ChildProcess.h"
#include "TestDb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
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


const char* useName(Use use)
{
    return use == Use::Exclusive ? "exclusive" : "shared";
}

QList<Value> line(int zap)
{
    return {Value::integer(zap), Value("N1"), Value(QDate(2026, 3, 1)), Value("2200"), Decimal(100, 2),
            Decimal(0, 2),       Value(""),   Value(false),             Value("")};
}

// Opens the table in another window; the refusal's message, or nothing when it is had.
std::optional<QString> refusal(Workspace& ws, const QString& table, Use use)
{
    try {
        Cursor c(ws, "GK", table, use);
        return std::nullopt;
    } catch (const LockError& e) {
        return e.message();
    }
}

const QString OtherStation = QStringLiteral("na drugi delovni postaji");

// On a server: the sessions holding the table's lock, which the process holding it opened.
std::vector<std::string> lockSessions(const QString& path, const QString& table)
{
    const auto [first, second] = server::ServerTableLock::keyOf(server::PgDriver::schemaForPath(path), table);
    server::PgSession session(*gk::test::testServerAddress());
    const std::string a = std::to_string(first), b = std::to_string(second);
    const char* values[] = {a.c_str(), b.c_str()};
    const server::Result r = session.execParams(
        "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 AND granted "
        "AND classid = ($1::bigint & 4294967295)::oid AND objid = ($2::bigint & 4294967295)::oid",
        2, values);
    std::vector<std::string> pids;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        pids.emplace_back(PQgetvalue(r.get(), i, 0));
    return pids;
}

// Waits, as long as a session of a process killed under load may take, for those sessions to
// have ended on the server; false when they have not.
bool sessionsEnded(const std::vector<std::string>& pids)
{
    server::PgSession session(*gk::test::testServerAddress());
    std::string list;
    for (const std::string& pid : pids)
        list += (list.empty() ? "" : ",") + pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const server::Result r =
            session.exec("SELECT count(*) FROM pg_stat_activity WHERE pid IN (" + list + ")");
        if (std::string(PQgetvalue(r.get(), 0, 0)) == "0")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- shared and exclusive use

TEST(Locking, TwoWindowsOfOneProcessShareOrExcludeEachOther)
{
    struct Case {
        Use held;
        Use wanted;
        bool allowed;
    };
    const Case cases[] = {
        {Use::Shared, Use::Shared, true},
        {Use::Shared, Use::Exclusive, false},
        {Use::Exclusive, Use::Shared, false},
        {Use::Exclusive, Use::Exclusive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << useName(c.held) << " then " << useName(c.wanted));
        TestDb db;
        auto entry = db.workspace("Temeljnica");
        auto ledger = db.workspace("Kartica");
        auto held = std::make_unique<Cursor>(*entry, "GK", "PROMGK", c.held);
        // Another spelling of the table's name is the same table.
        const std::optional<QString> refused = refusal(*ledger, "promgk", c.wanted);
        if (c.allowed) {
            EXPECT_EQ(refused, std::nullopt);
        } else {
            ASSERT_TRUE(refused.has_value());
            EXPECT_TRUE(refused->contains("PROMGK")) << refused->toStdString();
            EXPECT_TRUE(refused->contains("Temeljnica")) << refused->toStdString();
            EXPECT_FALSE(refused->contains(OtherStation)) << refused->toStdString();
        }
        EXPECT_EQ(TableLock::holdersInProcess(db.path, "PROMGK"), QStringList{"Temeljnica"});
        held.reset();
        EXPECT_EQ(refusal(*ledger, "PROMGK", Use::Exclusive), std::nullopt) << "released with its cursor";
        EXPECT_TRUE(TableLock::holdersInProcess(db.path, "PROMGK").isEmpty());
    }
}

TEST(Locking, ARefusalNamesEveryWindowStillHoldingTheTable)
{
    TestDb db;
    auto entry = db.workspace("Temeljnica");
    auto ledger = db.workspace("Kartica");
    auto tools = db.workspace("Orodja");
    auto a1 = std::make_unique<Cursor>(*entry, "GK", "PROMGK");
    auto a2 = std::make_unique<Cursor>(*entry, "GK", "PROMGK");
    auto b = std::make_unique<Cursor>(*ledger, "GK", "PROMGK");
    EXPECT_EQ(refusal(*tools, "PROMGK", Use::Exclusive), "Tabela PROMGK je odprta v oknu Kartica, Temeljnica.");
    b.reset();
    a1.reset(); // the window still holds it through its other cursor
    EXPECT_EQ(refusal(*tools, "PROMGK", Use::Exclusive), "Tabela PROMGK je odprta v oknu Temeljnica.");
    a2.reset();
    EXPECT_EQ(refusal(*tools, "PROMGK", Use::Exclusive), std::nullopt);
}

TEST(Locking, AnotherProcessHoldingTheTableSharesOrExcludesAndLetsGoWhenItEnds)
{
    struct Case {
        Use childHolds;
        Use parentWants;
        bool allowed;
        QString refusal;
    };
    const Case cases[] = {
        {Use::Shared, Use::Shared, true, {}},
        {Use::Shared, Use::Exclusive, false, "Tabela PROMGK je v uporabi na drugi delovni postaji."},
        {Use::Exclusive, Use::Shared, false, "Tabela PROMGK je izključno odprta na drugi delovni postaji."},
        {Use::Exclusive, Use::Exclusive, false, "Tabela PROMGK je v uporabi na drugi delovni postaji."},
    };
    for (const Case& c : cases) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "child " << useName(c.childHolds) << ", parent " << useName(c.parentWants)
                                            << (killed ? ", child killed" : ", child stops"));
            TestDb db;
            ChildProcess child(GK_ENGINE_CHILD, {"hold", db.path, "PROMGK", useName(c.childHolds), "Drugi"});
            ASSERT_EQ(child.line(), std::optional<std::string>("held"));
            auto ws = db.workspace("Temeljnica");
            EXPECT_EQ(refusal(*ws, "PROMGK", c.parentWants), c.allowed ? std::nullopt : std::optional(c.refusal));
            if (killed) {
                // A server ends the session of a killed process once it notices, which under
                // load may take longer than a workstation waits for a dying holder: the lock
                // must be gone when the session is.
                const std::vector<std::string> holders =
                    gk::test::onServer() ? lockSessions(db.path, "PROMGK") : std::vector<std::string>{};
                if (gk::test::onServer()) {
                    ASSERT_EQ(holders.size(), 1u) << "the child's lock session";
                }
                child.kill();
                if (gk::test::onServer()) {
                    ASSERT_TRUE(sessionsEnded(holders)) << "the killed process's session stayed on the server";
                }
            } else {
                ASSERT_TRUE(child.send("stop"));
                ASSERT_EQ(child.wait(), std::optional<int>(0));
            }
            // No retry: the lock is gone with the process (on a server, its session) that held it.
            EXPECT_EQ(refusal(*ws, "PROMGK", Use::Exclusive), std::nullopt);
        }
    }
}

TEST(Locking, AnotherProcessSeesWhatThisOneHolds)
{
    struct Case {
        Use parentHolds;
        Use childWants;
        std::string answer;
    };
    const Case cases[] = {
        {Use::Shared, Use::Shared, "held"},
        {Use::Shared, Use::Exclusive, "refused Tabela PROMGK je v uporabi na drugi delovni postaji."},
        {Use::Exclusive, Use::Shared, "refused Tabela PROMGK je izključno odprta na drugi delovni postaji."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << useName(c.parentHolds) << ", child " << useName(c.childWants));
        TestDb db;
        auto ws = db.workspace("Temeljnica");
        auto held = std::make_unique<Cursor>(*ws, "GK", "PROMGK", c.parentHolds);
        {
            ChildProcess child(GK_ENGINE_CHILD, {"hold", db.path, "PROMGK", useName(c.childWants), "Drugi"});
            EXPECT_EQ(child.line(), std::optional(c.answer));
            child.send("stop");
            EXPECT_EQ(child.wait(), std::optional<int>(0));
        }
        held.reset();
        ChildProcess child(GK_ENGINE_CHILD, {"hold", db.path, "PROMGK", "exclusive", "Drugi"});
        EXPECT_EQ(child.line(), std::optional<std::string>("held"));
    }
}

// ---------------------------------------------------------------- waiting for a write lock

namespace {

class RecordingObserver : public LockWaitObserver {
public:
    std::vector<std::string> events;
    std::vector<int> attempts;
    std::function<void(int)> onWaiting;

    void waitStarted() override { events.push_back("started"); }
    bool waiting(int attempt) override
    {
        events.push_back("waiting");
        attempts.push_back(attempt);
        if (onWaiting)
            onWaiting(attempt);
        return !abandonAt || attempt < abandonAt;
    }
    int abandonAt = 0; // the attempt at which the user presses "Prekini"; 0: never
    void waitEnded() override { events.push_back("ended"); }
};

} // namespace

TEST(Locking, AWriteWaitsVisiblyForAnotherProcessesTransaction)
{
    // Past the first short retries, so the wait is seen to go on at the slower pace too.
    constexpr int ReleaseAfter = 15;
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "write inside a transaction" : "single write");
        TestDb db;
        ChildProcess child(GK_ENGINE_CHILD, {"write-hold", db.path});
        ASSERT_EQ(child.line(), std::optional<std::string>("writing"));

        auto ws = db.workspace("Temeljnica");
        RecordingObserver observer;
        ws->connection().setLockWaitObserver(&observer);
        Cursor c(*ws, "GK", "PROMGK"); // reading is not held up by the other's pending write
        EXPECT_TRUE(observer.events.empty());
        bool told = false;
        observer.onWaiting = [&](int attempt) {
            if (attempt >= ReleaseAfter && !told)
                told = child.send("commit");
        };
        EXPECT_NO_THROW({
            if (inTransaction) {
                ws->atomically([&] {
                    c.appendRow(line(7));
                    return true;
                });
            } else {
                c.appendRow(line(7));
            }
        });
        EXPECT_EQ(child.line(), std::optional<std::string>("committed"));
        EXPECT_EQ(child.wait(), std::optional<int>(0));

        ASSERT_GE(observer.events.size(), 3u);
        EXPECT_EQ(observer.events.front(), "started");
        EXPECT_EQ(observer.events.back(), "ended");
        EXPECT_EQ(std::count(observer.events.begin(), observer.events.end(), "started"), 1);
        EXPECT_EQ(std::count(observer.events.begin(), observer.events.end(), "ended"), 1);
        ASSERT_GE(observer.attempts.size(), std::size_t(ReleaseAfter));
        for (std::size_t i = 0; i < observer.attempts.size(); ++i)
            EXPECT_EQ(observer.attempts[i], int(i) + 1);

        // Both writes are there, ours after theirs.
        Statement st = ws->connection().prepare(
            QStringLiteral("SELECT zap_st FROM %1 ORDER BY _recno").arg(ws->connection().qualified("GK", "PROMGK")));
        std::vector<std::int64_t> zaps;
        while (st.step())
            zaps.push_back(st.columnInt(0));
        EXPECT_EQ(zaps, (std::vector<std::int64_t>{900001, 7}));
    }
}

TEST(Locking, AWaitTheUserAbandonsWritesNothingAndTheNextWriteWorks)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "write inside a transaction" : "single write");
        TestDb db;
        ChildProcess child(GK_ENGINE_CHILD, {"write-hold", db.path});
        ASSERT_EQ(child.line(), std::optional<std::string>("writing"));
        auto ws = db.workspace("Temeljnica");
        RecordingObserver observer;
        observer.abandonAt = 3;
        ws->connection().setLockWaitObserver(&observer);
        Cursor c(*ws, "GK", "PROMGK");
        const auto write = [&] {
            if (inTransaction)
                ws->atomically([&] {
                    c.appendRow(line(7));
                    return true;
                });
            else
                c.appendRow(line(7));
        };
        try {
            write();
            ADD_FAILURE() << "the abandoned write went on";
        } catch (const WaitAbandoned& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Čakanje na drugo delovno postajo je prekinjeno")));
        }
        EXPECT_EQ(observer.events.back(), "ended");
        EXPECT_EQ(ws->transactionLevel(), 0);
        EXPECT_FALSE(ws->connection().inTransaction());
        ASSERT_TRUE(child.send("commit"));
        EXPECT_EQ(child.line(), std::optional<std::string>("committed"));
        EXPECT_EQ(child.wait(), std::optional<int>(0));
        EXPECT_EQ(c.count(), 1) << "only the other station's row";
        observer.abandonAt = 0;
        EXPECT_NO_THROW(write());
        EXPECT_EQ(c.count(), 2);
    }
}

TEST(Locking, TwoWindowsOfOneProcessFailAtOnceInsteadOfWaitingForEachOther)
{
    // Run in the child: should the engine wait here after all, the timeout of the read ends
    // the test with a failure instead of hanging it.
    const std::string busy = "SqlError 5 Tabelo je zaklenilo drugo okno tega programa: ";
    struct Case {
        QString what;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"insert", {busy, "retried"}},
        {"transaction", {busy, "retried"}},
        {"store", {busy, "retried"}}, // the buffer survives the failure and is stored on retry
        {"read", {"read 0", busy, "read 1", "retried"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        TestDb db;
        ChildProcess child(GK_ENGINE_CHILD, {"same-process", db.path, c.what});
        for (const std::string& expected : c.lines) {
            const std::optional<std::string> got = child.line(10000);
            ASSERT_TRUE(got.has_value()) << "no answer: the second window waits for the first";
            EXPECT_EQ(got->substr(0, expected.size()), expected) << *got;
        }
        EXPECT_EQ(child.wait(), std::optional<int>(0));
        auto ws = db.workspace();
        Cursor rows(*ws, "GK", "PROMGK");
        EXPECT_EQ(rows.count(), 2);
    }
}

namespace {

// True when some connection holds the write lock of the file; asks without waiting.
bool writeLocked(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return (rc & 0xff) == SQLITE_BUSY;
}

} // namespace

TEST(Locking, TwoStationsWritingBothDatabasesInOppositeOrderDoNotWaitForEachOtherForever)
{
    // One station's window attached GK then SIFRANTI, another's SIFRANTI then GK. A transaction
    // takes the write locks one database after the other: each station can end up holding the
    // first and waiting for the second. Waiting without limit must not turn that into a freeze.
    TestDb db;
    const QString first = db.path;
    const QString second = db.file("SIFRANTI.db");
    {
        Workspace setup("setup");
        setup.attach(second, "GK", OpenMode::Create);
        createTable(setup.connection(), "GK", TestDb::linesDef());
    }
    ChildProcess holder(GK_ENGINE_CHILD, {"write-hold", first}); // keeps the first database until told
    ASSERT_EQ(holder.line(), std::optional<std::string>("writing"));
    ChildProcess other(GK_ENGINE_CHILD, {"write-both", second, first});
    ASSERT_EQ(other.line(), std::optional<std::string>("waiting")); // holds the second, wants the first

    auto ws = db.workspace("Temeljnica");
    ws->attach(second, "SIFRANTI");
    std::atomic<bool> stationWaits{false};
    struct Flag : LockWaitObserver {
        std::atomic<bool>* flag = nullptr;
        void waitStarted() override { *flag = true; }
        bool waiting(int) override { return true; }
        void waitEnded() override {}
    } observer;
    observer.flag = &stationWaits;
    ws->connection().setLockWaitObserver(&observer);
    Cursor c(*ws, "GK", "PROMGK");

    bool deadlocked = false;
    std::string otherAnswer;
    // Drives the other two while this thread is held in its write.
    std::thread conductor([&] {
        const auto until = [](int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); };
        for (auto end = until(10000); !stationWaits && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Let this station, not the other, take the first database when the holder lets go.
        other.signal(SIGSTOP);
        holder.send("commit");
        for (int tries = 0; tries < 10 && !holder.line(1000); ++tries) {
            // Stopped in the instant it peeked at the first database, it keeps the commit out.
            other.signal(SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            other.signal(SIGSTOP);
        }
        for (auto end = until(2000); !writeLocked(first) && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other.signal(SIGCONT);
        while (auto l = other.line(5000)) {
            otherAnswer = *l;
            if (otherAnswer == "committed")
                return;
        }
        deadlocked = true;
        other.kill(); // lets this station's write through, so the test ends
    });

    EXPECT_NO_THROW(ws->atomically([&] {
        c.appendRow(line(7));
        return true;
    }));
    conductor.join();
    EXPECT_FALSE(deadlocked) << "both stations waited for each other until one was killed";
    EXPECT_EQ(otherAnswer, "committed");
}

// ---------------------------------------------------------------- reads held across steps

TEST(Locking, AWalkLetsAnotherStationsWriterInWithinMoments)
{
    TestDb db;
    {
        auto setup = db.workspace("setup");
        Cursor c(*setup, "GK", "PROMGK");
        setup->atomically([&] {
            for (int i = 1; i <= 500; ++i)
                c.appendRow(line(i));
            return true;
        });
    }
    ChildProcess child(GK_ENGINE_CHILD, {"write-one", db.path});
    ASSERT_EQ(child.line(), std::optional<std::string>("ready"));
    auto ws = db.workspace("Pregled");
    Cursor walk(*ws, "GK", "PROMGK");
    walk.setOrder("sif_kon");
    ASSERT_TRUE(child.send("go"));
    // Walk on and on for two seconds: a walk that kept its read lock throughout would keep
    // the other station's write out until it ended.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        if (!walk.next())
            walk.first();
    const std::optional<std::string> answer = child.line(10000);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->rfind("wrote ", 0), 0u) << *answer;
    EXPECT_LT(std::stoi(answer->substr(6)), 1000) << "the writer waited for the walk";
    EXPECT_EQ(child.wait(), std::optional<int>(0));
}

TEST(Locking, AWalkOfOneWindowNeverHoldsUpAnotherWindowsWrite)
{
    TestDb db;
    auto reader = db.workspace("Pregled");
    auto writer = db.workspace("Knjiženje");
    Cursor walk(*reader, "GK", "PROMGK");
    Cursor lines(*writer, "GK", "PROMGK");
    lines.appendRow(line(1));
    lines.appendRow(line(2));
    walk.first(); // the walk's read is held now
    EXPECT_NO_THROW(writer->atomically([&] {
        lines.appendRow(line(3));
        return true;
    }));
    EXPECT_NO_THROW(lines.appendRow(line(4)));
    walk.first();
    EXPECT_EQ(walk.count(), 4) << "the walk sees what was written meanwhile";
}
