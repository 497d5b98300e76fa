/*
 * Tests how the posting lines and open items of a document are numbered, selected and stored, on a
 * demo installation built afresh in a temporary directory. Changes gather in table-buffered
 * cursors, storeDocument writes both buffers together, and a new workspace on the same database
 * then shows what was really stored. The ledger must outlive its workspaces, so each test declares
 * it first.
 */
#include "domain/installation/Installation.h"
#include "domain/posting/Document.h"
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

// The demo ledger: twelve posting lines, three open items.
struct Ledger {
    QTemporaryDir dir;
    QString gk;
    Ledger()
    {
        domain::createInstallation(dir.path(), {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
        // The database lies in a folder named after the current year, inside the installation
        // directory.
        gk = schema::databaseFile(QDir(dir.path()).filePath(QString::number(QDate::currentDate().year())),
                                  schema::Database::Gk);
    }
    std::unique_ptr<engine::Workspace> workspace()
    {
        auto ws = std::make_unique<engine::Workspace>();
        ws->attach(gk, "GK");
        return ws;
    }
};

// Appended, changed and deleted rows stay in this cursor until storeDocument writes them, so a
// test can look at pending work first.
std::unique_ptr<engine::Cursor> buffered(engine::Workspace& ws, const QString& table)
{
    auto c = std::make_unique<engine::Cursor>(ws, "GK", table);
    c->setBuffering(engine::Buffering::Table);
    c->setOrder("sif_nal");
    c->setPositionField("zap_st");
    return c;
}

// Serves both PROMGK and PROMSA, which share these columns. Amounts are in cents: 100 becomes
// 1.00. The number is taken before append, while the new row is not yet there to be counted.
void appendLine(engine::Cursor& c, const QString& document, std::int64_t debitCents, std::int64_t creditCents)
{
    const std::int64_t zapSt = domain::nextLineNumber(c);
    c.append();
    c.setValue("zap_st", Value::integer(zapSt));
    c.setValue("sif_nal", Value(document));
    c.setValue("sif_kon", Value("1000"));
    c.setValue("debet", Value(Decimal(debitCents, 2)));
    c.setValue("kredit", Value(Decimal(creditCents, 2)));
}

} // namespace

TEST(Document, NextLineNumberCountsStoredDeletedAndBufferedRows)
{
    Ledger l;
    auto ws = l.workspace();
    auto lines = buffered(*ws, "PROMGK");
    EXPECT_EQ(domain::nextLineNumber(*lines), 13);
    {
        // A row marked deleted keeps its position.
        engine::Cursor plain(*ws, "GK", "PROMGK");
        ASSERT_TRUE(plain.gotoRecord(12));
        plain.deleteRow();
    }
    EXPECT_EQ(domain::nextLineNumber(*lines), 13);
    appendLine(*lines, "6", 100, 0);
    // The buffered row is counted once: the next proposal goes past it.
    EXPECT_EQ(lines->number("zap_st"), Decimal(13, 0));
    EXPECT_EQ(domain::nextLineNumber(*lines), 14);
    lines->deleteRow(); // a buffered row deleted again will never be stored
    // Number 13 is free again, because its row never reached the table. Record 12 above was
    // stored, so it still counts although marked deleted.
    EXPECT_EQ(domain::nextLineNumber(*lines), 13);
    auto items = buffered(*ws, "PROMSA");
    EXPECT_EQ(domain::nextLineNumber(*items), 4);
}

TEST(Document, StoreWritesOpenItemsAndLinesOrNeither)
{
    for (const bool conflict : {false, true}) {
        SCOPED_TRACE(conflict ? "conflict" : "clean");
        Ledger l;
        auto ws = l.workspace();
        auto lines = buffered(*ws, "PROMGK");
        auto items = buffered(*ws, "PROMSA");
        appendLine(*items, "6", 100, 0);
        appendLine(*lines, "6", 100, 0);
        appendLine(*lines, "6", 0, 100);
        // Deleting record 1 puts a change to an already stored row in the buffer, so that another
        // workspace has something to collide with.
        ASSERT_TRUE(lines->gotoRecord(1));
        lines->deleteRow();
        if (conflict) {
            // The same record is changed elsewhere after its deletion was buffered, so the store
            // meets a row that is no longer as it was.
            auto other = l.workspace();
            engine::Cursor line(*other, "GK", "PROMGK");
            ASSERT_TRUE(line.gotoRecord(1));
            line.setValue("tekst", Value("DRUGA POSTAJA"));
        }
        const engine::StoreResult r = domain::storeDocument(*ws, *items, *lines);
        auto reader = l.workspace();
        engine::Cursor storedLines(*reader, "GK", "PROMGK");
        engine::Cursor storedItems(*reader, "GK", "PROMSA");
        EXPECT_EQ(r.ok(), !conflict);
        EXPECT_EQ(storedItems.recordCount(), conflict ? 3 : 4);
        // recordCount includes rows marked deleted, 12 + 2 = 14, while count leaves out record 1
        // and gives 13.
        EXPECT_EQ(storedLines.recordCount(), conflict ? 12 : 14);
        EXPECT_EQ(storedLines.count(), conflict ? 12 : 13);
        // Refused, both buffers still hold everything for another try.
        EXPECT_EQ(items->hasPendingChanges(), conflict);
        EXPECT_EQ(lines->hasPendingChanges(), conflict);
    }
}

TEST(Document, ConditionTakesTheStoredFormOfTheNumber)
{
    Ledger l;
    auto ws = l.workspace();
    engine::Cursor lines(*ws, "GK", "PROMGK");
    lines.setOrder("sif_nal");
    struct Case {
        const char* document;
        std::int64_t lines;
    } cases[] = {{"1", 2}, {"2", 3}, {"3", 3}, {"9", 0}, {"", 0}};
    for (const Case& c : cases) {
        // Each filter replaces the one before it on the same cursor. If they added up, "2" would
        // match nothing after "1".
        lines.setFilter(domain::documentCondition(c.document));
        EXPECT_EQ(lines.count(), c.lines) << c.document;
    }
}
