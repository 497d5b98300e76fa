#include "../engine/TestServer.h"
#include "../engine/ChildProcess.h"
#include "../engine/OnEachStorage.h"
#include "KeptTurnover.h"
#include "domain/installation/Installation.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

using namespace gk;
using engine::Decimal;
using gk::test::ChildProcess;

namespace {

// A new installation with the demo company; returns its ledger database.
QString installedLedger(const QString& folder)
{
    domain::createInstallation(folder, {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
    return schema::databaseFile(QDir(folder).filePath(QString::number(QDate::currentDate().year())),
                                schema::Database::Gk);
}

// What the next workstation reads after a crash: a sound file, every stored document balanced,
// and the overall turnover of PROM and the turnover kept per account equal to the sums of the
// stored lines.
void expectTurnoverMatchesTheStoredLines(const QString& gk)
{
    engine::Workspace ws(QStringLiteral("Pregled"));
    ws.attach(gk, "GK");
    engine::Connection& c = ws.connection();
    if (!c.onServer()) {
        engine::Statement st = c.prepare(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(st.step());
        ASSERT_EQ(st.columnText(0).toStdString(), "ok");
    }
    {
        engine::Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM (SELECT sif_nal FROM %1 WHERE _del = 0 "
                                                        "GROUP BY sif_nal HAVING sum(debet) <> sum(kredit)) AS unbalanced")
                                             .arg(c.qualified("GK", "PROMGK")));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt(0), 0) << "a document stored only in part";
    }
    engine::Cursor lines(ws, "GK", "PROMGK");
    engine::Cursor prom(ws, "GK", "PROM");
    ASSERT_TRUE(prom.first());
    EXPECT_EQ(prom.number("salddebet"), lines.sum("debet"));
    EXPECT_EQ(prom.number("saldkredit"), lines.sum("kredit"));
    gk::test::expectKeptTurnoverMatchesTheLines(ws);
}

std::uint64_t killSeed()
{
    if (const char* s = std::getenv("GK_CRASH_SEED"))
        return std::strtoull(s, nullptr, 10);
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ rd();
}

} // namespace

// Sixteen workstations save documents into one ledger at the same moment, on the folders and
// on a server: the line numbers are taken when the rows are written and the turnover is added
// in the database, so nothing is lost or numbered twice; the kept turnover is made once, by
// whichever saves first.
class ConcurrentPosting : public gk::test::OnEachStorage {};

TEST_P(ConcurrentPosting, SixteenStationsSavingAtOnceLoseNothing)
{
    constexpr int Stations = 16;
    constexpr int Documents = 250;
    const QString gk = installedLedger(folder());
    {
        // A ledger made before the kept turnover: every station's first save wants to make it.
        engine::Connection c;
        c.attach(gk, "GK");
        c.exec(QStringLiteral("DROP TABLE %1").arg(c.qualified("GK", "PROMKON")));
    }
    std::vector<std::unique_ptr<ChildProcess>> stations;
    for (int s = 1; s <= Stations; ++s)
        stations.push_back(std::make_unique<ChildProcess>(
            GK_POSTING_CHILD,
            storageArguments() + QStringList{gk, QStringLiteral("P%1").arg(s), QString::number(Documents)}));
    for (auto& station : stations) {
        // Read while waiting: a full pipe would stop the station.
        EXPECT_EQ(station->rest(240000).size(), std::size_t(Documents));
        EXPECT_EQ(station->wait(240000), std::optional<int>(0));
    }

    engine::Workspace ws;
    ws.attach(gk, "GK");
    for (const auto& [table, demoRows, perDocument] :
         {std::tuple{"PROMGK", 12, 2}, std::tuple{"PROMSA", 3, 1}}) {
        SCOPED_TRACE(table);
        engine::Cursor rows(ws, "GK", table);
        QSet<std::int64_t> numbers;
        QSet<QString> texts;
        for (bool more = rows.first(); more; more = rows.next()) {
            numbers.insert(rows.number("zap_st").units());
            EXPECT_EQ(rows.number("zap_st").units(), rows.recno());
            if (rows.recno() > demoRows)
                texts.insert(rows.text("tekst").trimmed());
        }
        const int expected = demoRows + Stations * Documents * perDocument;
        EXPECT_EQ(rows.count(), expected);
        EXPECT_EQ(numbers.size(), expected);
        EXPECT_EQ(texts.size(), Stations * Documents * perDocument); // every line once
        EXPECT_EQ(*std::max_element(numbers.cbegin(), numbers.cend()), expected);
    }
    expectTurnoverMatchesTheStoredLines(gk);
    engine::Cursor prom(ws, "GK", "PROM");
    ASSERT_TRUE(prom.first());
    // The demo's 12,450.00 and each station's 250 documents of n * 1.00 + 0.01.
    const Decimal perStation(Documents * (Documents + 1) / 2 * 100 + Documents, 2);
    Decimal total(1245000, 2);
    for (int s = 0; s < Stations; ++s)
        total += perStation;
    EXPECT_EQ(prom.number("salddebet"), total);
}

GK_ON_EACH_STORAGE(ConcurrentPosting);

// A workstation killed at any moment while it enters documents (lines accepted and pending,
// a save adding some and deleting the document saved before) leaves the overall turnover
// equal to the stored lines: the turnover changes only in the transaction that stores them.
class PostingConcurrency : public gk::test::OnEachStorage {};

TEST_P(PostingConcurrency, StationKilledWhileEnteringLeavesTheTurnoverEqualToTheStoredLines)
{
    constexpr int Kills = 80;
    const std::uint64_t seed = killSeed();
    std::cout << "[ seed     ] GK_CRASH_SEED=" << seed << " replays the kill delays\n";
    std::mt19937_64 rng(seed);
    const QString gk = installedLedger(folder());
    int insideSaves = 0, stored = 0;
    for (int k = 0; k < Kills; ++k) {
        const int savesFirst = std::uniform_int_distribution<int>(0, 2)(rng);
        const int delayUs = std::uniform_int_distribution<int>(0, 20000)(rng);
        SCOPED_TRACE(testing::Message() << "GK_CRASH_SEED=" << seed << ", kill " << k << " after " << savesFirst
                                        << " saves and " << delayUs << " us");
        // Every third save also deletes the document saved before it. Until killed, the
        // station says "saving" before each save and "stored" after it.
        ChildProcess station(GK_POSTING_CHILD,
                             storageArguments() + QStringList{gk, QStringLiteral("K%1").arg(k), QStringLiteral("0"), "3"});
        for (int s = 0; s < savesFirst; ++s) {
            std::optional<std::string> said;
            while ((said = station.line(10000)) && said->rfind("stored", 0) != 0) {
            }
            ASSERT_TRUE(said.has_value()) << "the station stopped saving";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        const int status = station.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the station stopped by itself";
        const std::vector<std::string> rest = station.rest(1000);
        stored += savesFirst + static_cast<int>(std::count_if(rest.begin(), rest.end(), [](const std::string& l) {
                      return l.rfind("stored", 0) == 0;
                  }));
        // On the folders a rollback journal left behind shows a write cut off; on a server the
        // station's word that it was saving does.
        insideSaves += onServer() ? !rest.empty() && rest.back().rfind("saving", 0) == 0
                                  : QFile::exists(gk + QStringLiteral("-journal"));
        ASSERT_NO_FATAL_FAILURE(expectTurnoverMatchesTheStoredLines(gk));
    }
    std::cout << "[ kills    ] " << Kills << " kills, " << insideSaves << " inside a save, " << stored
              << " documents saved\n";
    // Without this the kills proved nothing: none landed inside a save.
    EXPECT_GT(insideSaves, 0);
}

GK_ON_EACH_STORAGE(PostingConcurrency);
