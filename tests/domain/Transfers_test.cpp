/*
 * Tests two ways of changing entries that already exist: the checks made before an open item is
 * transferred, and the move of a posting line to another cost centre. The checks take a plain
 * value and need no database. The moves run on a demo installation built afresh for each test,
 * with a cursor placed on the line of account 7600. After a move, a rollback or a refusal, the
 * tests compare the lines with the kept turnover, because the two must change together or not at
 * all.
 */
#include "KeptTurnover.h"
#include "domain/installation/Installation.h"
#include "domain/openitems/Transfers.h"
#include "domain/posting/AccountTurnover.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace gk;

namespace {

struct TransferCase {
    const char* name;
    // In order: partner code, whether that partner was found, link number, cost centre and two
    // dates.
    domain::OpenItemTransfer transfer;
    const char* message; // empty: accepted
    const char* field;
};

class OpenItemTransferChecks : public testing::TestWithParam<TransferCase> {};

const QDate Due(2024, 4, 30);

} // namespace

TEST_P(OpenItemTransferChecks, RefuseInTheirOrder)
{
    const auto refusal = domain::checkOpenItemTransfer(GetParam().transfer);
    // An empty message marks a case that must be accepted; its field is then not looked at.
    if (!*GetParam().message) {
        EXPECT_FALSE(refusal);
        return;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(refusal->field, QString::fromUtf8(GetParam().field));
}

// Two rows carry several faults at once and so fix the order of the checks. no_partner also lacks
// the link and the cost centre, yet the partner is named; no_link also lacks the cost centre, yet
// the link is named. Codes made of blanks count as not given, and a partner code that was not
// found gets the same message as a blank one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenItemTransferChecks,
    testing::Values(
        TransferCase{"all_given", {"3", true, 101, "01", Due, Due}, "", ""},
        TransferCase{"no_partner", {"  ", false, 0, "", Due, Due}, "Šifra partnerja je obvezen podatek", "Šifra PP"},
        TransferCase{"partner_not_in_part", {"99", false, 101, "01", Due, Due}, "Šifra partnerja je obvezen podatek",
                     "Šifra PP"},
        TransferCase{"no_link", {"3", true, 0, "", Due, Due}, "Številka veznega dokumenta je obvezen podatek",
                     "Vezni dokument"},
        TransferCase{"no_cost_centre", {"3", true, 101, " ", Due, Due}, "Šifra stroškovnega mesta je obvezen podatek",
                     "Šifra SM"},
        TransferCase{"no_dates_needed", {"3", true, 101, "01", QDate(), QDate()}, "", ""}),
    [](const testing::TestParamInfo<TransferCase>& p) { return std::string(p.param.name); });

namespace {

// The demo company: 7600 is a cost-centre account with a credit of 2,000.00 on cost centre 02.
struct DemoLedger {
    // Declared before the workspace so that it is destroyed after it: the databases are closed by
    // the time the folder is removed.
    QTemporaryDir dir;
    engine::Workspace ws{"transfers"};
    DemoLedger()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        ws.attach(schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                       schema::Database::Gk),
                  "GK");
        ws.attach(schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti), "SIFRANTI");
    }
};

} // namespace

TEST(CostCentreTransfer, MovesTheLineAndItsKeptTurnoverTogether)
{
    DemoLedger l;
    engine::Cursor line(l.ws, "GK", "PROMGK");
    line.setFilter({"sif_kon = ?", {engine::Value(engine::fitText("7600", 10))}});
    ASSERT_TRUE(line.first());
    ASSERT_EQ(line.text("sif_sm").trimmed(), "02");
    // The record number still finds this line once its cost centre has changed.
    const std::int64_t recno = line.recno();
    l.ws.begin();
    EXPECT_FALSE(domain::moveToCostCentre(l.ws, line, "03"));
    l.ws.commit();
    EXPECT_TRUE(domain::accountTurnoverDifferences(l.ws).isEmpty());
    const auto kept = test::keptByKey(l.ws.connection());
    EXPECT_EQ(kept, test::linesByKey(l.ws.connection())) << test::describe(kept);
    line.gotoRecord(recno);
    EXPECT_EQ(line.text("sif_sm").trimmed(), "03");
}

// The move has to take part in the transaction its caller opened. If it committed by itself, the
// rollback would come too late and the line would still read 03.
TEST(CostCentreTransfer, RolledBackWithTheDialogsTransaction)
{
    DemoLedger l;
    engine::Cursor line(l.ws, "GK", "PROMGK");
    line.setFilter({"sif_kon = ?", {engine::Value(engine::fitText("7600", 10))}});
    ASSERT_TRUE(line.first());
    const auto before = test::keptByKey(l.ws.connection());
    l.ws.begin();
    EXPECT_FALSE(domain::moveToCostCentre(l.ws, line, "03"));
    l.ws.rollback();
    line.first();
    EXPECT_EQ(line.text("sif_sm").trimmed(), "02");
    EXPECT_EQ(test::keptByKey(l.ws.connection()), before);
}

TEST(CostCentreTransfer, ALineChangedElsewhereIsRefused)
{
    DemoLedger l;
    engine::Cursor line(l.ws, "GK", "PROMGK");
    line.setFilter({"sif_kon = ?", {engine::Value(engine::fitText("7600", 10))}});
    ASSERT_TRUE(line.first());
    // With row buffering the cursor holds the row as it was read, and the change made below gives
    // the move something to disagree with.
    line.setBuffering(engine::Buffering::Row);
    {
        engine::Workspace other("other");
        other.attach(l.ws.connection().pathOf("GK"), "GK");
        engine::Cursor c(other, "GK", "PROMGK");
        c.gotoRecord(line.recno());
        // Only the text is changed, not the cost centre, and the move must be refused all the
        // same. The inner block closes the second workspace before the move is tried.
        c.setValue("tekst", engine::Value("DRUGA POSTAJA"));
    }
    const auto refusal = domain::moveToCostCentre(l.ws, line, "03");
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(domain::accountTurnoverDifferences(l.ws).isEmpty());
}
