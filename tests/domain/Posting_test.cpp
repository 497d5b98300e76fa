/*
 * Tests the posting rules and the ledger tools. The first group calls pure functions on values
 * built in memory: the checks of a line, a document balance and a header, the proposal of the next
 * line and the hand-over to the VAT books. The second group uses a fixture that installs the demo
 * company on disk, then changes rows directly through cursors and runs the posting check, the
 * turnover and the account transfer over them. Expected line numbers there build on the twelve
 * lines of the demo, so the order of the added lines matters.
 */
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/posting/LedgerTools.h"
#include "domain/posting/LineRules.h"
#include "domain/posting/VatHandOver.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include "engine/Error.h"
#include <QTemporaryDir>

using namespace gk;
using domain::LineDraft;
using domain::LineOrigin;
using engine::Decimal;

namespace {

// cents(12000) is 120.00.
Decimal cents(std::int64_t c)
{
    return Decimal(c, 2);
}

// A line that checkLine accepts: a credit of 120.00 on an open-item account with a known partner
// and a linked document. Each case spoils a fresh copy, so a refusal comes from that case's change
// alone.
LineDraft validLine()
{
    LineDraft l;
    l.account = "2200";
    l.accountFound = true;
    l.contra = "4000";
    l.text = "RAČUN 101";
    l.period = "01";
    l.debit = cents(0);
    l.credit = cents(12000);
    l.openItemGroup = true;
    l.partner = "3";
    l.partnerFound = true;
    l.linkedDocument = 101;
    return l;
}

} // namespace

TEST(PostingRules, TheChecksInTheirOrder)
{
    // Some cases break more than one field to fix the order of the checks: "no account" also
    // clears the contra account and "no contra" also clears the text, yet the earlier message must
    // win. The account of a single blank shows that blanks count as empty.
    struct Case {
        const char* name;
        std::function<void(LineDraft&)> change;
        const char* message;
        const char* field;
    } cases[] = {
        {"no account", [](LineDraft& l) { l.account = " "; l.contra = ""; }, "Šifra Konta je obvezen podatek", "Konto"},
        // Before every other check but the empty code, and never with another account's groups.
        {"account not in the chart", [](LineDraft& l) { l.accountFound = false; l.contra = ""; },
         "Konto 2200 ne obstaja v kontnem planu", "Konto"},
        {"no contra", [](LineDraft& l) { l.contra = ""; l.text = ""; }, "Šifra Protikonta je obvezen podatek", "Protikonto"},
        {"no text", [](LineDraft& l) { l.text = ""; }, "Opis knjižbe je obvezen podatek", "Tekst"},
        {"no period", [](LineDraft& l) { l.period = ""; }, "Šifra obdobja je obvezen podatek", "Obdobje knjiženja"},
        {"no amount", [](LineDraft& l) { l.credit = cents(0); }, "Znesek je obvezen podatek", "Debet"},
        {"both amounts", [](LineDraft& l) { l.debit = cents(1); }, "Vnesi ali kredit ali debet", "Debet"},
        {"no partner", [](LineDraft& l) { l.partner = ""; }, "Šifra partnerja je obvezen podatek", "Šifra PP"},
        {"unknown partner", [](LineDraft& l) { l.partnerFound = false; }, "Šifra partnerja je obvezen podatek", "Šifra PP"},
        {"no linked document", [](LineDraft& l) { l.linkedDocument = 0; },
         "Številka veznega dokumenta je obvezen podatek", "Vezni dokument"},
        {"no cost centre", [](LineDraft& l) { l.costCentreGroup = true; },
         "Šifra stroškovnega mesta je obvezen podatek", "Šifra SM"},
    };
    for (const Case& c : cases) {
        LineDraft l = validLine();
        c.change(l);
        const auto refusal = domain::checkLine(l);
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_EQ(refusal->text.toStdString(), c.message) << c.name;
        EXPECT_EQ(refusal->field.toStdString(), c.field) << c.name;
    }
    EXPECT_FALSE(domain::checkLine(validLine()));
    // Outside the open-item group nobody asks for a partner.
    LineDraft plain = validLine();
    plain.openItemGroup = false;
    plain.partner.clear();
    plain.linkedDocument = 0;
    EXPECT_FALSE(domain::checkLine(plain));
}

TEST(PostingRules, BalanceAndHeader)
{
    const auto r = domain::checkDocumentBalance(cents(100000), cents(85000));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QString("Saldo naloga je 150.00"));
    // 0.05 against 0.10 leaves a negative difference, which the message shows without its sign.
    EXPECT_EQ(domain::checkDocumentBalance(cents(5), cents(10))->text, QString("Saldo naloga je 0.05"));
    // 1.00 with two places equals 1 with none: the amounts are compared by value, not by scale.
    EXPECT_FALSE(domain::checkDocumentBalance(cents(100), Decimal(1, 0)));
    // The fields are filled one at a time. With all three empty only the number is reported, then
    // the date, then the period, where a single blank counts as empty.
    EXPECT_EQ(domain::checkDocumentHeader({"", QDate(), ""})->text, QString("Šifra naloga je obvezen podatek"));
    EXPECT_EQ(domain::checkDocumentHeader({"7", QDate(), ""})->text, QString("Datum naloga je obvezen podatek"));
    EXPECT_EQ(domain::checkDocumentHeader({"7", QDate(2026, 1, 1), " "})->text, QString("Šifra obdobja je obvezen podatek"));
    EXPECT_FALSE(domain::checkDocumentHeader({"7", QDate(2026, 1, 1), "01"}));
}

TEST(PostingRules, ProposalsOfANewLineAndOfACounterLine)
{
    const domain::ProposedLine current{"A", "B", "TEKST", cents(10000), cents(0)};
    // An added line keeps both accounts but starts without amounts.
    const auto added = domain::proposeLine(current, LineOrigin::Add);
    EXPECT_EQ(added.account, QString("A"));
    EXPECT_EQ(added.contra, QString("B"));
    EXPECT_TRUE(added.debit.isZero() && added.credit.isZero());
    // A counter line swaps the two accounts and turns the debit of 100.00 into a credit, so the
    // pair balances.
    const auto counter = domain::proposeLine(current, LineOrigin::Counter);
    EXPECT_EQ(counter.account, QString("B"));
    EXPECT_EQ(counter.contra, QString("A"));
    EXPECT_EQ(counter.credit, cents(10000));
    EXPECT_TRUE(counter.debit.isZero());
    EXPECT_EQ(counter.text, QString("TEKST"));
}

TEST(PostingRules, VatHandOverTable)
{
    const QDate day(2026, 3, 14);
    const domain::HandedOpenItem item{815, "SONČEK D.O.O.", "SI22222222"};
    const domain::AcceptedLine debitLine{day, cents(12000), cents(0), "03"};
    const domain::AcceptedLine creditLine{day, cents(0), cents(12000), "03"};
    // The flags go by position: the first and third lead to KNJIGAIR and KNJIGAIREU, the second
    // and fourth to KNJIGAPR and KNJIGAPREU.
    const domain::VatFlags both{true, false, true, false};
    {
        const auto books = domain::vatHandOver(both, LineOrigin::Add, debitLine, item);
        // The size is asserted before indexing, since reading past the end of a QList is
        // undefined.
        ASSERT_EQ(books.size(), 2);
        EXPECT_EQ(books[0], (domain::VatBookEntry{"KNJIGAIR", 815, QDate(), "SONČEK D.O.O.", "SI22222222", cents(12000), "03"}));
        EXPECT_EQ(books[1].form, QString("KNJIGAIREU"));
        EXPECT_FALSE(books[1].documentDate.isValid());
    }
    {
        // The same flags on a counter line give only the first book, and the entry carries the
        // line's date, which the added line leaves empty.
        const auto books = domain::vatHandOver(both, LineOrigin::Counter, debitLine, item);
        ASSERT_EQ(books.size(), 1);
        EXPECT_EQ(books[0].form, QString("KNJIGAIR"));
        EXPECT_EQ(books[0].documentDate, day);
    }
    // KNJIGAIR takes the debit side, so a line with only a credit hands nothing over.
    EXPECT_TRUE(domain::vatHandOver({true, false, false, false}, LineOrigin::Add, creditLine, item).isEmpty());
    const auto received = domain::vatHandOver({false, true, false, true}, LineOrigin::Add, creditLine, item);
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].form, QString("KNJIGAPR"));
    // Here an added line does pass its date on, unlike the KNJIGAIR entry above.
    EXPECT_EQ(received[0].documentDate, day);
    EXPECT_EQ(received[1].form, QString("KNJIGAPREU"));
    // No open item: empty number, name and tax number, never those of another line.
    const auto bare = domain::vatHandOver({false, true, false, false}, LineOrigin::Add, creditLine, std::nullopt);
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0].invoice, 0);
    EXPECT_TRUE(bare[0].partnerName.isEmpty() && bare[0].vatNumber.isEmpty());
}

namespace {

// The demo company: balanced documents 1..5 over accounts of the chart.
struct Ledger : ::testing::Test {
    // Declared before the workspace so that it is destroyed after it, when the database files are
    // closed.
    QTemporaryDir dir;
    std::unique_ptr<engine::Workspace> ws = std::make_unique<engine::Workspace>();
    void SetUp() override
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        const QString ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        ws->attach(schema::databaseFile(ledger, schema::Database::Gk), "GK");
        ws->attach(schema::databaseFile(QDir(dir.path()).filePath("common"), schema::Database::Sifranti), "SIFRANTI");
    }
    QStringList messages()
    {
        QStringList all;
        // Returning true lets the check go on to the next message, so the list holds all of them
        // in the order reported.
        domain::checkPostings(*ws, [&](const QString& m) {
            all << m;
            return true;
        });
        return all;
    }
    void addLine(const char* document, const char* account, std::int64_t debit, std::int64_t credit,
                 QDate date = QDate(2026, 3, 1))
    {
        // The cursor lives for this one call. Numbering by recordCount() + 1 continues the demo:
        // the first added line gets 13. The row goes in directly, so the kept turnover does not
        // follow until recomputeTurnover runs.
        engine::Cursor lines(*ws, "GK", "PROMGK");
        domain::appendRecord(lines, {{"zap_st", engine::Value::integer(lines.recordCount() + 1)},
                                     {"sif_nal", document},
                                     {"datum_nal", date},
                                     {"sif_kon", account},
                                     {"sif_protikon", "1000"},
                                     {"debet", cents(debit)},
                                     {"kredit", cents(credit)},
                                     {"tekst", "TEST"}});
    }
};

} // namespace

TEST_F(Ledger, ACleanLedgerShowsNoMessage)
{
    // The demo ledger gives no message by itself, so whatever the tests below see comes from the
    // rows they change.
    EXPECT_EQ(messages(), QStringList());
}

TEST_F(Ledger, EachPostingCheckMessage)
{
    addLine("X9", "1000", 10000, 0);
    addLine("X9", "1100", 0, 9000); // document X9 off by 10.00, however many lines
    addLine("X9", "1100", 0, 500);
    addLine("Y1", "9999", 0, 0); // an account not in the chart with no amount: two messages
    addLine("Y1", "1000", 0, 0, QDate());
    {
        // The inner block closes both cursors before the check runs.
        engine::Cursor part(*ws, "SIFRANTI", "PART");
        part.setOrder("sif_pp");
        ASSERT_TRUE(part.seek({engine::Value("3")}));
        part.deleteRow(); // the open item of partner 3 loses its partner
        // Account 5555 names 555 in sif_skon, and the check is expected to report it.
        engine::Cursor kopl(*ws, "SIFRANTI", "KOPL");
        domain::appendRecord(kopl, {{"sif_kon", "5555"}, {"naz_kon", "BREZ SINTETIKE"}, {"sif_skon", "555"}});
    }
    const std::int64_t y1 = 16, y1b = 17; // after the demo's twelve lines and X9's three
    const QStringList expected{
        "Napaka pri X9        ",
        "Napaka pri Y1        ",
        "Napaka konta pri zap.št. " + domain::lineNumberText(y1),
        "Napaka zneska pri zap.št. " + domain::lineNumberText(y1),
        "Napaka zneska pri zap.št. " + domain::lineNumberText(y1b),
        "Napaka datuma pri zap.št. " + domain::lineNumberText(y1b),
        "Saldakonti!Napaka poslovnega partnerja pri zap.št. " + domain::lineNumberText(1),
        "Saldakonti!Napaka poslovnega partnerja pri zap.št. " + domain::lineNumberText(3),
        "Kontni plan! Napaka konta 5555      ",
        // The lines went in around the posting tools: the kept turnover of their accounts differs.
        "Promet konta 1000 se ne ujema s knjižbami; popravi ga Sumiranje.",
        "Promet konta 1100 se ne ujema s knjižbami; popravi ga Sumiranje.",
        "Promet konta 9999 se ne ujema s knjižbami; popravi ga Sumiranje.",
    };
    // Y1 balances at zero, so it must not be listed: only X9 is.
    QStringList got = messages();
    QStringList want = expected;
    want.removeAt(1);
    // Joined into one text, the lists are compared with their order, and a failure prints both in
    // full.
    EXPECT_EQ(got.join(" | ").toStdString(), want.join(" | ").toStdString());
    // Numbers are set right-aligned in ten places: 13 gets eight blanks before it.
    EXPECT_EQ(domain::lineNumberText(13), QString("        13"));
}

// The posting check reads only the lines that may give a message, so the reading must let
// through every line whose document reads as empty in QString's sense (a tab, a no-break or an
// ideographic space), keep a code that only starts with a blank, and still report in
// document order however the lines were written.
TEST_F(Ledger, PostingCheckFindsEveryLineThatReadsEmptyInDocumentOrder)
{
    // Z2 is written first although " Z1" sorts before it, so a check that reported in the order of
    // writing would fail here.
    addLine("Z2", "1000", 100, 0);
    addLine("Z2", "1000", 0, 100);
    addLine("\t", "1000", 0, 0); // no document and no amount
    addLine(" Z1", "1000", 100, 0);
    addLine(" Z1", "1000", 0, 100);
    // Equal debit and credit on the one line keep this document balanced, so only its empty code
    // is reported.
    addLine("\u00a0", "1000", 100, 100);
    addLine("\u3000", "1000", 100, 100);
    addLine("Z2", "1000", 0, 0); // within its document, after the first two
    domain::recomputeTurnover(*ws); // the kept turnover follows the lines written around the tools
    const auto zap = [](std::int64_t n) { return domain::lineNumberText(n); };
    // After the demo's twelve lines: \t is 15, no-break space 18, ideographic space 19, Z2's
    // third 20; the documents in the order of their codes (\t, " Z1", Z2, U+00A0, U+3000).
    const QStringList want{
        "Napaka naloga pri zap.št. " + zap(15), "Napaka zneska pri zap.št. " + zap(15),
        "Napaka zneska pri zap.št. " + zap(20), "Napaka naloga pri zap.št. " + zap(18),
        "Napaka naloga pri zap.št. " + zap(19),
    };
    EXPECT_EQ(messages().join(" | ").toStdString(), want.join(" | ").toStdString());
}

TEST_F(Ledger, TurnoverRecomputedAndAddedInTheDatabase)
{
    const domain::Turnover before = domain::recomputeTurnover(*ws);
    EXPECT_EQ(before.debit, before.credit);
    engine::Cursor lines(*ws, "GK", "PROMGK");
    ASSERT_TRUE(lines.first());
    // Read before the row is deleted, as the expected drop in turnover is exactly this debit.
    const Decimal removed = lines.number("debet");
    lines.deleteRow();
    const domain::Turnover after = domain::recomputeTurnover(*ws);
    EXPECT_EQ(after.debit, before.debit - removed);
    // The totals are replaced by the sums of the lines, not added to, so a repeat changes nothing.
    EXPECT_EQ(domain::recomputeTurnover(*ws).debit, after.debit); // twice gives the same
    // No line stands behind this 1.00. The stored totals must grow by it all the same, which shows
    // that the call adds to PROM and does not sum the lines again.
    domain::addToTurnover(*ws, cents(100), cents(0));
    engine::Cursor prom(*ws, "GK", "PROM");
    EXPECT_EQ(prom.number("salddebet"), after.debit + cents(100));
    EXPECT_EQ(prom.number("saldkredit"), after.credit);
}

TEST_F(Ledger, TransferLeavesCounterAccountsAndDeletedRowsAlone)
{
    engine::Cursor lines(*ws, "GK", "PROMGK");
    std::int64_t onOld = 0, counterOld = 0;
    for (bool ok = lines.first(); ok; ok = lines.next()) {
        // Codes are trimmed before comparing, and each match adds 1, as true converts to 1.
        onOld += lines.text("sif_kon").trimmed() == "2200";
        counterOld += lines.text("sif_protikon").trimmed() == "2200";
    }
    // Without a line on 2200 the comparisons below would hold without proving anything.
    ASSERT_GT(onOld, 0);
    // The count returned covers the rows of both tables, the posting lines and the open items.
    EXPECT_EQ(domain::transferAccount(*ws, "2200", "2210"), onOld + 2); // and its two open items
    std::int64_t onNew = 0, counterStill = 0;
    // The same cursor is read again from the start and must show what the transfer changed in the
    // database.
    for (bool ok = lines.first(); ok; ok = lines.next()) {
        onNew += lines.text("sif_kon").trimmed() == "2210";
        counterStill += lines.text("sif_protikon").trimmed() == "2200";
        EXPECT_NE(lines.text("sif_kon").trimmed(), QString("2200"));
    }
    EXPECT_EQ(onNew, onOld);
    EXPECT_EQ(counterStill, counterOld);
    // 2210 is not in the chart: the check reports every moved line.
    int accountErrors = 0;
    domain::checkPostings(*ws, [&](const QString& m) {
        // Lines and open items use different prefixes for the same fault. Counting both gives one
        // message per moved row, hence onOld + 2.
        accountErrors += m.startsWith("Napaka konta") || m.startsWith("Saldakonti! Napaka konta");
        return true;
    });
    EXPECT_EQ(accountErrors, onOld + 2);
    // An account without rows is no error; the transfer reports 0.
    EXPECT_EQ(domain::transferAccount(*ws, "7777", "1000"), 0);
}

TEST_F(Ledger, ToolsWorkingBySqlAreShutOutByAnExclusiveHolder)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Each tool runs on the fixture's own workspace, while the table is held from a second one.
    const QList<Case> tools{
        {"totals", [&] { domain::recomputeTurnover(*ws); }},
        {"posting check", [&] { messages(); }},
        {"account transfer", [&] { domain::transferAccount(*ws, "2200", "2210"); }},
    };
    for (const char* table : {"PROMGK", "PROMSA"}) {
        const QString ledger = QDir(dir.path()).filePath(QString::number(QDate::currentDate().year()));
        engine::Workspace packer("Indeksiranje");
        packer.attach(schema::databaseFile(ledger, schema::Database::Gk), "GK");
        // The hold and its workspace end with each pass of the outer loop, so only one table is
        // held at a time and none after the loop.
        engine::Cursor held(packer, "GK", table, engine::Use::Exclusive);
        for (const Case& tool : tools) {
            if (QLatin1String(table) == u"PROMSA" && QLatin1String(tool.name) == u"totals")
                continue; // the totals read only the lines
            SCOPED_TRACE(std::string(tool.name) + " while " + table + " is held");
            try {
                tool.run();
                // Reached only when the tool did not throw. It records the failure without leaving
                // the test, so the remaining tools are still tried.
                ADD_FAILURE() << "the tool ran over an exclusively held table";
            } catch (const engine::LockError& e) {
                // The message has to name the table and the program that holds it, so the user
                // knows what to wait for.
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(table))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("Indeksiranje")) << e.message().toStdString();
            }
        }
    }
    EXPECT_NO_THROW(domain::recomputeTurnover(*ws)); // once let go, they run
    EXPECT_EQ(domain::transferAccount(*ws, "7777", "1000"), 0);
}
