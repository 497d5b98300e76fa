/*
 * Checks how open items in PROMSA are closed, either as whole groups that share a partner and a
 * linked document and sum to zero, or as pairs of opposite amounts confirmed by a question. Each
 * test builds a fresh ledger in a temporary folder, adds lines with item(), runs the closing
 * through the ledger's workspace and then reads the flags back by record number. The questions go
 * through a callback, so a test can script the answers, record the wording, or change a row while
 * a question is open. Two tests hold the result against a second calculation: group sums made by
 * SQL, and a plain nested walk over the same lines.
 */
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "domain/openitems/Closing.h"
#include "domain/openitems/LinkedDocument.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

using namespace gk;
using engine::Decimal;

namespace {

// Last date that still counts. Lines dated 1 March by default fall inside it, and UpTo.addDays(1),
// 1 April, is the first day outside.
const QDate UpTo(2024, 3, 31);

struct ClosingLedger {
    // The folder is declared before the workspace, so on destruction the workspace goes first and
    // its files are no longer attached when the folder is removed.
    QTemporaryDir dir;
    QString gkPath;
    std::unique_ptr<engine::Workspace> ws = std::make_unique<engine::Workspace>("closing");
    ClosingLedger()
    {
        // The installation has to exist before the attach. The path of the ledger is built from
        // the folder named after the current year, while the lines themselves are dated 2024; the
        // closing looks at the line's date, not at the folder.
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, false, "1.0.0");
        gkPath = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                      schema::Database::Gk);
        ws->attach(gkPath, "GK");
    }
    // An open item; returns its record number. Amounts in cents.
    std::int64_t item(const char* partner, std::int64_t link, std::int64_t debit, std::int64_t credit,
                      const char* document = "N1", const QDate& date = QDate(2024, 3, 1), const char* account = "2200",
                      bool closed = false)
    {
        engine::Cursor c(*ws, "GK", "PROMSA");
        // Amounts are passed as whole cents with a scale of 2, so 10000 is stored as 100.00. The
        // link is a whole number without decimals.
        domain::appendRecord(c, {{"sif_pp", partner},
                                 {"sif_kon", account},
                                 {"sif_nal", document},
                                 {"datum_nal", date},
                                 {"veznidok", Decimal::fromInteger(link)},
                                 {"debet", Decimal(debit, 2)},
                                 {"kredit", Decimal(credit, 2)},
                                 {"zaprta", closed}});
        // Relies on the cursor standing on the new row after the append.
        return c.recno();
    }
    bool closed(std::int64_t recno)
    {
        // A new cursor for each reading, so the answer comes from the table and not from a row
        // that an earlier cursor still holds.
        engine::Cursor c(*ws, "GK", "PROMSA");
        EXPECT_TRUE(c.gotoRecord(recno));
        return c.flag("zaprta");
    }
    std::int64_t link(std::int64_t recno)
    {
        engine::Cursor c(*ws, "GK", "PROMSA");
        EXPECT_TRUE(c.gotoRecord(recno));
        return c.number("veznidok").units();
    }
};

domain::ClosingRun run(const char* account = "2200")
{
    // The account is given short, although the column holds it filled with blanks to ten
    // characters; the closing has to match the two.
    return {account, UpTo};
}

// Answers from a script and records the questions.
struct Answers {
    // Taken from the front, one answer for each question. Once it is empty the answer is no, so an
    // Answers without a script refuses each pair and thereby lists what the walk offers.
    QList<bool> script;
    QStringList asked;
    domain::PairQuestion ask()
    {
        // The function keeps a pointer to this object, so the Answers must outlive the closing
        // call it is passed to.
        return [this](const QString& a, const QString& b) {
            asked << domain::pairQuestion(a, b);
            return script.isEmpty() ? false : script.takeFirst();
        };
    }
};

} // namespace

// 100.00 in debit against 60.00 and 40.00 in credit leaves 0, so the three lines close together.
TEST(ClosingByLinkedDocument, AGroupThatBalancesClosesWhole)
{
    ClosingLedger l;
    const auto a = l.item("P", 77, 10000, 0);
    const auto b = l.item("P", 77, 0, 6000);
    const auto c = l.item("P", 77, 0, 4000);
    const auto r = domain::closeByLinkedDocument(*l.ws, run());
    EXPECT_EQ(r.candidates, 3);
    EXPECT_EQ(r.linesClosed, 3);
    EXPECT_TRUE(l.closed(a) && l.closed(b) && l.closed(c));
}

TEST(ClosingByLinkedDocument, ALineAfterTheDateLeavesTheGroupOpen)
{
    ClosingLedger l;
    const auto a = l.item("P", 77, 10000, 0);
    const auto b = l.item("P", 77, 0, 6000);
    // Without this line the group stands at 100.00 - 60.00 = 40.00, so the two lines within the
    // date must stay open as well.
    const auto c = l.item("P", 77, 0, 4000, "N1", UpTo.addDays(1));
    EXPECT_EQ(domain::closeByLinkedDocument(*l.ws, run()).linesClosed, 0);
    EXPECT_FALSE(l.closed(a) || l.closed(b) || l.closed(c));
}

// Lines outside the candidates never make a group balance: another account, a closed line,
// another partner whose code begins the same; the groups are split by partner and document.
TEST(ClosingByLinkedDocument, OnlyCandidateLinesMakeAGroup)
{
    ClosingLedger l;
    // The line after it would bring the sum to 0, but it lies on account 2210 and so does not
    // count.
    const auto otherAccount = l.item("P", 5, 10000, 0);
    l.item("P", 5, 0, 10000, "N2", QDate(2024, 3, 2), "2210");
    const auto alreadyClosed = l.item("P", 6, 5000, 0);
    l.item("P", 6, 0, 5000, "N2", QDate(2024, 3, 2), "2200", true);
    // The codes P and P1 carry 7.00 on opposite sides of the same linked document. Comparing
    // partners by prefix would net them to 0 and close both by mistake.
    const auto partnerP = l.item("P", 8, 700, 0);
    const auto partnerP1 = l.item("P1", 8, 0, 700);
    const auto zero1 = l.item("Q", 0, 300, 0);
    const auto zero2 = l.item("Q", 0, 0, 300); // unlinked lines are one group like any other
    const auto single = l.item("R", 9, 0, 0);  // a line whose debet equals its kredit
    const auto r = domain::closeByLinkedDocument(*l.ws, run());
    // The seven are the lines kept in variables. The two others are out, one for its account and
    // one because it is already closed.
    EXPECT_EQ(r.candidates, 7);
    EXPECT_FALSE(l.closed(otherAccount));
    EXPECT_FALSE(l.closed(alreadyClosed));
    EXPECT_FALSE(l.closed(partnerP) || l.closed(partnerP1));
    EXPECT_TRUE(l.closed(zero1) && l.closed(zero2));
    EXPECT_TRUE(l.closed(single));
}

// The open-items review stores an overwritten linked document at once; closing groups by it.
TEST(ClosingByLinkedDocument, GroupsByALinkedDocumentOverwrittenInTheReview)
{
    ClosingLedger l;
    const auto invoice = l.item("P", 100, 25000, 0);
    const auto payment = l.item("P", 200, 0, 25000);
    engine::Cursor review(*l.ws, "GK", "PROMSA");
    // Takes the value the row is expected to hold, 200, and then the new one, 100. A result that
    // tests true would mean the change was refused, and the test would stop here.
    ASSERT_FALSE(domain::relinkOpenItem(review, payment, Decimal::fromInteger(200), Decimal::fromInteger(100)));
    EXPECT_EQ(domain::closeByLinkedDocument(*l.ws, run()).linesClosed, 2);
    EXPECT_TRUE(l.closed(invoice) && l.closed(payment));
}

// Closing changes rows of the books: the trail has one entry for each line closed, the change
// of its flag, and none for a line left open.
TEST(ClosingByLinkedDocument, EachLineClosedIsRecordedOnceAsAChange)
{
    ClosingLedger l;
    // Links are entered out of order, 2, 1, 1, 3, 2, so record order differs from group order. The
    // trail is therefore compared by record number and not by the order in which lines were
    // closed.
    const auto a = l.item("P", 2, 10000, 0, "N1");
    const auto b = l.item("P", 1, 500, 0, "N2");
    const auto c = l.item("P", 1, 0, 500, "N3");
    l.item("P", 3, 0, 700, "N4");
    const auto d = l.item("P", 2, 0, 10000, "N5");
    engine::Connection& conn = l.ws->connection();
    const QString trail = conn.qualified(QString(engine::audit::TrailAlias) + "_GK", engine::audit::trailTable("GK"));
    // Reads only entries newer than the given id. A line recorded twice would appear as an extra
    // row and break the comparison.
    const auto entriesAfter = [&](std::int64_t id) {
        engine::Statement st = conn.prepare(
            QStringLiteral("SELECT recno, op, tabela, dokument, polja, id FROM %1 WHERE id > ? ORDER BY recno, id").arg(trail));
        st.bindInt(1, id);
        QList<QStringList> out;
        while (st.step())
            out << QStringList{st.columnText(0), st.columnText(1), st.columnText(2), st.columnText(3), st.columnText(4)};
        return out;
    };
    engine::Statement last = conn.prepare(QStringLiteral("SELECT max(id) FROM %1").arg(trail));
    ASSERT_TRUE(last.step());
    const std::int64_t before = last.columnInt(0);
    // Ends the reading of the trail before the closing writes to it.
    last.reset();
    ASSERT_GT(before, 0) << "the lines were recorded as they were added";
    ASSERT_EQ(domain::closeByLinkedDocument(*l.ws, run()).linesClosed, 4);
    const QList<QStringList> added = entriesAfter(before);
    QList<QStringList> expected;
    // The record numbers rise from a to d, as in the query's order. N4 is missing because its
    // group stays at 7.00 in credit. The last column shows the flag alone going from 0 to 1, so a
    // closing that also touched another field would fail here.
    for (const auto& [recno, document] : {std::pair{a, "N1"}, {b, "N2"}, {c, "N3"}, {d, "N5"}})
        expected << QStringList{QString::number(recno), engine::audit::Changed, "PROMSA", document, "{\"zaprta\":[0,1]}"};
    EXPECT_EQ(added, expected);
}

// On folders the candidates are counted, and the partners from the middle on walked, beside
// the walk on connections of their own. What closes is what one walk would close, checked
// against the groups' sums as SQL adds them; the bar is told only the number of every
// candidate as its end, never goes back, and ends on it.
TEST(ClosingByLinkedDocument, WalksPartedAtAPartnerCloseWhatOneWalkWould)
{
    ClosingLedger l;
    engine::Connection& conn = l.ws->connection();
    const QString promsa = conn.qualified("GK", "PROMSA");
    l.ws->atomically([&] {
        // The rows are inserted by SQL and not through a cursor, so the workspace is switched to
        // writing by hand first.
        l.ws->ensureWriting();
        // There are 101 partners, P100 to P200, with 50 linked documents each. Lines of one group
        // lie 5050 apart, and since 5050 leaves 1 when divided by 3, they run through 300 debit,
        // 100 credit and 200 credit in turn. Three neighbours thus cancel out: a group of six
        // lines balances and a group of five does not.
        conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                                 "INSERT INTO %1 (sif_pp, sif_kon, sif_nal, datum_nal, veznidok, debet, kredit) "
                                 "SELECT 'P' || (100 + i % 101), '2200      ', 'N' || i, '2024-03-01', (i / 101) % 50, "
                                 "CASE WHEN i % 3 = 0 THEN 300 ELSE 0 END, CASE i % 3 WHEN 1 THEN 100 WHEN 2 THEN 200 "
                                 "ELSE 0 END FROM n")
                      .arg(promsa));
        return true;
    });
    l.item("Q", 1, 100, 0, "N1", QDate(2024, 4, 1)); // after the date: no candidate
    const auto scalar = [&](const QString& sql) {
        // Fills in the table name at each %1, so a query may name the table more than once.
        engine::Statement st = conn.prepare(sql.arg(promsa));
        EXPECT_TRUE(st.step());
        return st.columnInt(0);
    };
    const QString groups = QStringLiteral("SELECT sif_pp, veznidok, count(*) AS n, sum(debet - kredit) AS s FROM %1 "
                                          "WHERE zaprta = 0 AND sif_kon = '2200      ' AND datum_nal <= '2024-03-31' "
                                          "GROUP BY sif_pp, veznidok");
    // The inner query still carries its own %1, which scalar() fills in afterwards. With the rows
    // above, 4750 groups have six lines and 300 have five, so 28500 of the 30000 lines should
    // close. The two assertions after it make sure that both outcomes occur.
    const std::int64_t balanced = scalar(QStringLiteral("SELECT coalesce(sum(n), 0) FROM (%1) AS g WHERE s = 0").arg(groups));
    ASSERT_GT(balanced, 0);
    ASSERT_LT(balanced, 30000);
    const QString trail = conn.qualified(QString(engine::audit::TrailAlias) + "_GK", engine::audit::trailTable("GK"));
    const auto entries = [&] {
        engine::Statement st = conn.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(trail));
        EXPECT_TRUE(st.step());
        return st.columnInt(0);
    };
    // Counted after the rows are in, so the difference later on is the work of the closing alone.
    const std::int64_t before = entries();
    QList<std::pair<std::int64_t, std::int64_t>> told;
    const auto r = domain::closeByLinkedDocument(*l.ws, run(), [&](std::int64_t visited, std::int64_t total) {
        told << std::pair{visited, total};
    });
    EXPECT_EQ(r.candidates, 30000);
    EXPECT_EQ(r.linesClosed, balanced);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE zaprta = 1")), balanced);
    EXPECT_EQ(entries() - before, balanced);
    // Every closed line's group balanced: the closed lines are now out of the open groups.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1 p WHERE zaprta = 1 AND EXISTS (SELECT 1 FROM %1 q "
                                    "WHERE q.zaprta = 0 AND q.sif_pp = p.sif_pp AND q.veznidok = p.veznidok "
                                    "AND q.sif_kon = p.sif_kon AND q.datum_nal <= '2024-03-31')")),
              0);
    // Must hold before told.back() is read below, which is undefined on an empty list.
    ASSERT_FALSE(told.isEmpty());
    for (qsizetype i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].second, 30000);
        EXPECT_LE(told[i].first, 30000);
        if (i > 0) {
            // Equal neighbours are allowed; the bar may be told the same number twice, but not a
            // smaller one.
            EXPECT_GE(told[i].first, told[i - 1].first);
        }
    }
    EXPECT_EQ(told.back().first, 30000);
}

// Should a reading beside the walk fail, the run fails with it and closes nothing.
TEST(ClosingByLinkedDocument, ACountThatFailsClosesNothing)
{
    if (engine::Storage::current().isServer())
        GTEST_SKIP() << "on a server the count runs before the walk, on the walker's connection";
    ClosingLedger l;
    const auto a = l.item("P", 77, 10000, 0);
    const auto b = l.item("P", 77, 0, 10000);
    // The open ledger stays readable to its own connection; a second one finds no file.
    const QString moved = l.gkPath + ".drugje";
    ASSERT_TRUE(QFile::rename(l.gkPath, moved));
    EXPECT_THROW(domain::closeByLinkedDocument(*l.ws, run()), engine::EngineError);
    // The file goes back under its name so that the second run can open it. That run closes both
    // lines, which shows that the failed one left nothing half done.
    ASSERT_TRUE(QFile::rename(moved, l.gkPath));
    EXPECT_FALSE(l.closed(a) || l.closed(b));
    EXPECT_EQ(domain::closeByLinkedDocument(*l.ws, run()).linesClosed, 2);
}

TEST(Closing, NoAccountOrNoDateHasNoCandidates)
{
    ClosingLedger l;
    l.item("P", 77, 100, 0);
    l.item("P", 77, 0, 100);
    EXPECT_EQ(domain::countClosingCandidates(*l.ws, {"          ", UpTo}), 0);
    EXPECT_EQ(domain::countClosingCandidates(*l.ws, {"2200", QDate()}), 0);
    EXPECT_EQ(domain::countClosingCandidates(*l.ws, {"22", UpTo}), 0); // the full ten characters
    // The same two lines do count under a full account and a date, so the zeros above come from
    // the account or the date and not from the lines.
    EXPECT_EQ(domain::countClosingCandidates(*l.ws, run()), 2);
    EXPECT_EQ(domain::closeByLinkedDocument(*l.ws, {"", UpTo}).linesClosed, 0);
}

TEST(ClosingAutomatically, InvoiceAndPaymentOfDifferentDocumentsPairOnYes)
{
    ClosingLedger l;
    const auto invoice = l.item("P", 100, 25000, 0, "R1");
    const auto payment = l.item("P", 200, 0, 25000, "B7", QDate(2024, 3, 20));
    // The links 100 and 200 make two groups of one line each, neither of which balances. Only the
    // pairing by amount can bring these lines together.
    EXPECT_EQ(domain::closeByLinkedDocument(*l.ws, run()).linesClosed, 0);
    Answers no;
    domain::closeAutomatically(*l.ws, run(), no.ask());
    // Document codes appear in the question filled to ten characters, as they are stored.
    EXPECT_EQ(no.asked, QStringList{"Zaprem nalog R1         in nalog B7        ?"});
    EXPECT_FALSE(l.closed(invoice) || l.closed(payment));
    Answers yes{{true}, {}};
    const auto r = domain::closeAutomatically(*l.ws, run(), yes.ask());
    EXPECT_EQ(yes.asked.size(), 1);
    EXPECT_EQ(r.linesClosed, 2);
    EXPECT_TRUE(l.closed(invoice) && l.closed(payment));
    // The later line takes over the link of the earlier one, so a closed pair ends up under one
    // linked document.
    EXPECT_EQ(l.link(payment), 100);
    EXPECT_EQ(l.link(invoice), 100);
}

TEST(ClosingAutomatically, OnNoTheNextOppositeLineIsAsked)
{
    ClosingLedger l;
    const auto first = l.item("P", 1, 5000, 0, "A");
    const auto second = l.item("P", 2, 0, 5000, "B");
    const auto third = l.item("P", 3, 0, 5000, "C");
    Answers answers{{false, true}, {}};
    domain::closeAutomatically(*l.ws, run(), answers.ask());
    // The second line's turn offers nothing: the only earlier match is not a later line.
    EXPECT_EQ(answers.asked, (QStringList{"Zaprem nalog A          in nalog B         ?",
                                          "Zaprem nalog A          in nalog C         ?"}));
    EXPECT_TRUE(l.closed(first) && l.closed(third));
    EXPECT_FALSE(l.closed(second));
    // Only the accepted line takes the link of A; the refused one keeps its own.
    EXPECT_EQ(l.link(third), 1);
    EXPECT_EQ(l.link(second), 2);
}

// A pair whose line another workstation changed while the question was open is not closed,
// and neither is its other line.
TEST(ClosingAutomatically, APairChangedMeanwhileStaysOpenWhole)
{
    ClosingLedger l;
    const auto invoice = l.item("P", 100, 25000, 0, "R1");
    const auto payment = l.item("P", 200, 0, 25000, "B7");
    // A second workspace on the same file plays the other workstation.
    engine::Workspace other("other");
    other.attach(l.gkPath, "GK");
    // The change is made inside the question and answered with yes, so it falls between the moment
    // the pair was found and the moment it would be closed. The amounts stay equal, so comparing
    // them again would not reveal it; the linked document has to be compared too.
    const auto r = domain::closeAutomatically(*l.ws, run(), [&](const QString&, const QString&) {
        engine::Cursor c(other, "GK", "PROMSA");
        c.gotoRecord(payment);
        c.setValue("veznidok", engine::Value::integer(300));
        return true;
    });
    EXPECT_EQ(r.pairsChangedElsewhere, 1);
    EXPECT_EQ(r.linesClosed, 0);
    EXPECT_FALSE(l.closed(invoice) || l.closed(payment));
    // The other workstation's 300 must survive and not be overwritten with the invoice's 100.
    EXPECT_EQ(l.link(payment), 300);
}

namespace {

struct RefLine {
    std::int64_t recno;
    QString document;
    // Debit less credit, in cents; a negative amount is a credit line.
    std::int64_t amount;
    bool closed = false;
};

// The walk as it reads, line by line over the whole partner: the order of questions that the
// indexed walk must keep.
QStringList referenceQuestions(std::vector<RefLine>& lines, const std::function<bool(int)>& answer, int& asked)
{
    QStringList questions;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].closed)
            continue;
        // Only later lines are offered, so a refused pair is not asked again from its other side.
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            // A line of 0 matches another line of 0, since its opposite is itself.
            if (lines[j].closed || lines[j].amount != -lines[i].amount)
                continue;
            questions << domain::pairQuestion(lines[i].document, lines[j].document);
            // The counter runs on across lines, so the answer depends on the number of the
            // question in the whole walk. A yes ends the search for this line; a no goes on to the
            // next match.
            if (answer(asked++)) {
                lines[i].closed = lines[j].closed = true;
                break;
            }
        }
    }
    return questions;
}

} // namespace

TEST(ClosingAutomatically, AsksInTheOrderOfALineByLineWalk)
{
    ClosingLedger l;
    // A fixed seed and a plain remainder give the same lines on each run and platform, which a
    // library distribution would not promise.
    std::mt19937 random(7);
    std::vector<RefLine> lines;
    // Repeated values set the odds: out of eight, 100 comes up twice and -100 three times. The
    // uneven sides leave lines that find no partner.
    const std::int64_t amounts[] = {100, -100, 0, 250, -250, 100, -100, -100};
    for (int i = 0; i < 300; ++i) {
        const std::int64_t amount = amounts[random() % std::size(amounts)];
        const QString document = QStringLiteral("D%1").arg(i);
        const auto recno = l.item("P", i, std::max<std::int64_t>(amount, 0), std::max<std::int64_t>(-amount, 0),
                                  qPrintable(document));
        lines.push_back({recno, document, amount});
    }
    const auto answer = [](int n) { return n % 3 == 2; }; // no, no, yes, ...
    int refAsked = 0;
    // Also marks the closed lines in the vector, which the last loop compares with the table.
    const QStringList expected = referenceQuestions(lines, answer, refAsked);
    QStringList asked;
    int n = 0;
    domain::closeAutomatically(*l.ws, run(), [&](const QString& a, const QString& b) {
        asked << domain::pairQuestion(a, b);
        return answer(n++);
    });
    // Guards against a draw so poor that two nearly empty lists would agree.
    ASSERT_GT(expected.size(), 50);
    EXPECT_EQ(asked, expected);
    for (const RefLine& line : lines)
        EXPECT_EQ(l.closed(line.recno), line.closed) << line.document.toStdString();
}

TEST(ClosingAutomatically, PartnersArePairedApartInCodeOrder)
{
    ClosingLedger l;
    // B is entered before A, so questions in record order would start with B1.
    l.item("B", 1, 100, 0, "B1");
    l.item("A", 1, 100, 0, "A1");
    l.item("B", 2, 0, 100, "B2");
    l.item("A", 2, 0, 100, "A2");
    // Its credit of 1.00 would match A1 and B1 if partners were mixed. As no script is set, each
    // question is refused, and a cross match would show up as a third one.
    l.item("C", 3, 0, 100, "C1"); // no match across partners
    Answers answers;
    domain::closeAutomatically(*l.ws, run(), answers.ask());
    EXPECT_EQ(answers.asked, (QStringList{"Zaprem nalog A1         in nalog A2        ?",
                                          "Zaprem nalog B1         in nalog B2        ?"}));
}
