#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace gk;
using engine::Decimal;

namespace {

pid_t spawnStation(const QString& gk, const QString& station, int documents)
{
    std::vector<std::string> args{GK_POSTING_CHILD, gk.toStdString(), station.toStdString(), std::to_string(documents)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, GK_POSTING_CHILD, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

// Four workstations save documents into one ledger at the same moment: the line numbers are
// taken when the rows are written and the turnover is added in the database, so nothing is
// lost or numbered twice.
TEST(PostingConcurrency, FourStationsSavingAtOnceLoseNothing)
{
    constexpr int Stations = 4;
    constexpr int Documents = 250;
    QTemporaryDir dir;
    domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
    const QString gk = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                            schema::Database::Gk);
    std::vector<pid_t> pids;
    for (int s = 1; s <= Stations; ++s)
        pids.push_back(spawnStation(gk, QStringLiteral("P%1").arg(s), Documents));
    for (pid_t pid : pids) {
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station " << pid;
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
    engine::Cursor lines(ws, "GK", "PROMGK");
    engine::Cursor prom(ws, "GK", "PROM");
    ASSERT_TRUE(prom.first());
    EXPECT_EQ(prom.number("salddebet"), lines.sum("debet"));
    EXPECT_EQ(prom.number("saldkredit"), lines.sum("kredit"));
    // The demo's 12,450.00 and each station's 250 documents of n * 1.00 + 0.01.
    const Decimal perStation(Documents * (Documents + 1) / 2 * 100 + Documents, 2);
    EXPECT_EQ(prom.number("salddebet"), Decimal(1245000, 2) + perStation + perStation + perStation + perStation);
}
