/*
 * Tests the checks made on journal rows that are still pending: whether each changed document
 * balances, and which open item belongs to which line. The fixture installs the demo company and
 * opens lines and items with table buffering in document order, so the rows a test appends or
 * changes wait in the cursors and are never saved. The checks read those same cursors. A fresh
 * ledger for every test and every case keeps them apart.
 */
#include "domain/installation/Installation.h"
#include "domain/posting/PendingDocuments.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

// The demo ledger, its PROMGK and PROMSA buffered as the journal form has them.
struct Ledger {
    QTemporaryDir dir;
    std::unique_ptr<engine::Workspace> ws = std::make_unique<engine::Workspace>();
    std::unique_ptr<engine::Cursor> lines, items;
    Ledger()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        ws->attach(schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                        schema::Database::Gk),
                   "GK");
        lines = buffered("PROMGK");
        items = buffered("PROMSA");
    }
    std::unique_ptr<engine::Cursor> buffered(const QString& table)
    {
        auto c = std::make_unique<engine::Cursor>(*ws, "GK", table);
        // With table buffering the rows of several documents can be pending side by side, which
        // the balance check needs to have something to choose from.
        c->setBuffering(engine::Buffering::Table);
        c->setOrder("sif_nal");
        return c;
    }
    static void append(engine::Cursor& c, const QString& document, std::int64_t debit, std::int64_t credit,
                       const QString& text = "T")
    {
        c.append();
        c.setValue("sif_nal", Value(document));
        c.setValue("sif_kon", Value("1200"));
        // Amounts are passed in cents: 15000 with 2 places is 150.00.
        c.setValue("debet", Value(Decimal(debit, 2)));
        c.setValue("kredit", Value(Decimal(credit, 2)));
        c.setValue("tekst", Value(text));
    }
};

} // namespace

TEST(PendingDocuments, EveryDocumentWithPendingRowsMustBalance)
{
    struct Case {
        const char* name;
        QString shown;
        QString expected; // empty: accepted
    };
    // Pending: 7 short of 150.00 credit, 8 balanced, 9 short of 20.00 debit.
    for (const Case& c : {Case{"another document, the first in order", "8", "Saldo naloga je 150.00 (nalog 7)"},
                          Case{"the document shown comes first, unnamed", "9", "Saldo naloga je 20.00"},
                          Case{"a document without pending rows is shown", "1", "Saldo naloga je 150.00 (nalog 7)"}}) {
        SCOPED_TRACE(c.name);
        Ledger l;
        Ledger::append(*l.lines, "7", 15000, 0);
        Ledger::append(*l.lines, "8", 4000, 0);
        Ledger::append(*l.lines, "8", 0, 4000);
        Ledger::append(*l.lines, "9", 0, 2000);
        // With 8 shown, its 40.00 on both sides balances, so the first unbalanced document in
        // order, 7, is named. With 9 shown, that one is checked first; its difference is on the
        // credit side, yet the message gives 20.00 without a sign.
        const auto refusal = domain::checkPendingDocuments(*l.lines, c.shown);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.expected);
    }
}

TEST(PendingDocuments, AStoredLineDeletedOrMovedUnbalancesItsDocument)
{
    Ledger l;
    ASSERT_TRUE(l.lines->seek({Value(engine::fitText("2", 10))})); // 4000 debit 1,000.00
    // The move leaves both 2 and 6 off by 1,000.00. The message names 2, the first in order;
    // document 5, the one shown, has no pending rows.
    l.lines->setValue("sif_nal", Value("6"));
    const auto refusal = domain::checkPendingDocuments(*l.lines, "5");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, "Saldo naloga je 1000.00 (nalog 2)");
    // Reverting drops the pending move, so document 2 is whole again and nothing is refused.
    l.lines->revert();
    EXPECT_FALSE(domain::checkPendingDocuments(*l.lines, "5"));
}

TEST(PendingDocuments, TheNthEqualLineOwnsTheNthEqualOpenItem)
{
    Ledger l;
    // Both cursors get the same three rows in the same order. The two A rows are alike in every
    // value, so only their position can tell them apart.
    for (engine::Cursor* c : {l.items.get(), l.lines.get()}) {
        Ledger::append(*c, "7", 10000, 0, "A");
        Ledger::append(*c, "7", 10000, 0, "A");
        Ledger::append(*c, "7", 5000, 0, "B");
    }
    QList<std::int64_t> itemRecnos;
    for (bool more = l.items->first(); more; more = l.items->next())
        if (l.items->text("sif_nal").trimmed() == "7")
            itemRecnos << l.items->recno();
    QList<std::int64_t> owned;
    // The loop does not check the document: 7 sorts after the demo's documents, so next() runs out
    // behind its third line.
    for (bool more = l.lines->seek({Value(engine::fitText("7", 10))}); more; more = l.lines->next()) {
        const auto item = domain::openItemOfLine(*l.lines, *l.items);
        ASSERT_TRUE(item);
        owned << *item;
    }
    // Comparing whole lists also checks the order: the first A must own the first A item, not the
    // second.
    EXPECT_EQ(owned, itemRecnos);
    // A line with no open item (the demo's document 1) owns none.
    ASSERT_TRUE(l.lines->seek({Value(engine::fitText("1", 10))}));
    EXPECT_FALSE(domain::openItemOfLine(*l.lines, *l.items));
}
