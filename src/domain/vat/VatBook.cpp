/*
 * Reads and marks entries of the VAT books directly in SQL. vatBookTable supplies what differs
 * between books, and the other functions choose their table and conditions from it. hasEntries,
 * numberTaken and markPrinted share entriesStatement, which leaves out rows marked deleted;
 * nextEntryNumber builds its own query because that rule depends on the book.
 */
#include "domain/vat/VatBook.h"

#include "engine/Connection.h"
#include "engine/Workspace.h"

namespace gk::domain {

const VatBookTable& vatBookTable(VatBook book)
{
    // The values are table, primaryKey, printedFlag and printDate, in that order; swapping the two
    // flags would still compile.
    static const VatBookTable received{QStringLiteral("KNJIGAPR"), false, true, QStringLiteral("datum_pre")};
    static const VatBookTable issued{QStringLiteral("KNJIGAIR"), false, true, QStringLiteral("datum_dob")};
    static const VatBookTable receivedEu{QStringLiteral("KNJIGAPREU"), true, false, QStringLiteral("datum_pre")};
    static const VatBookTable issuedEu{QStringLiteral("KNJIGAIREU"), true, false, QStringLiteral("datum_dok")};
    static const VatBookTable import{QStringLiteral("KNJIGAUV"), true, true, QStringLiteral("datum_dob")};
    switch (book) {
    case VatBook::Received:
        return received;
    case VatBook::Issued:
        return issued;
    case VatBook::ReceivedEu:
        return receivedEu;
    case VatBook::IssuedEu:
        return issuedEu;
    case VatBook::Import:
        break;
    }
    return import;
}

QString vatBooksAlias()
{
    return QStringLiteral("KPI");
}

std::int64_t nextEntryNumber(engine::Workspace& ws, VatBook book)
{
    const VatBookTable& t = vatBookTable(book);
    engine::Connection& c = ws.connection();
    // With entries 1 to 5 stored and 5 marked deleted, a book without a key gives 5 again, while a
    // keyed book gives 6.
    const QString where = t.primaryKey ? QString() : QStringLiteral(" WHERE \"_del\" = 0");
    engine::Statement st = c.prepare(QStringLiteral("SELECT \"zap_st\" FROM %1%2 ORDER BY \"zap_st\" DESC LIMIT 1")
                                         .arg(c.qualified(vatBooksAlias(), t.table), where));
    // An empty result counts as 0, so the first entry gets number 1.
    return (st.step() ? st.columnInt(0) : 0) + 1;
}

namespace {

// The book's rows not marked deleted that pass `condition`, after `head` (SELECT ..., UPDATE ...).
engine::Statement entriesStatement(engine::Connection& c, const QString& head, const engine::Condition& condition,
                                   const QString& tail = {})
{
    QString sql = head + QStringLiteral(" WHERE \"_del\" = 0");
    // The brackets keep an OR inside the condition from letting deleted rows through. An empty
    // condition selects every row not marked deleted.
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND (") + condition.sql + u')';
    engine::Statement st = c.prepare(sql + tail);
    // Parameters are numbered from 1 in the order of the condition's question marks, so head and
    // tail must not contain any of their own.
    for (int i = 0; i < condition.params.size(); ++i)
        st.bindAny(i + 1, condition.params[i]);
    return st;
}

} // namespace

bool hasEntries(engine::Workspace& ws, VatBook book, const engine::Condition& condition)
{
    engine::Connection& c = ws.connection();
    const QString table = c.qualified(vatBooksAlias(), vatBookTable(book).table);
    engine::Statement st = entriesStatement(c, QStringLiteral("SELECT 1 FROM ") + table, condition,
                                            QStringLiteral(" LIMIT 1"));
    return st.step();
}

bool numberTaken(engine::Workspace& ws, VatBook book, std::int64_t number)
{
    const engine::Condition same{QStringLiteral("\"zap_st\" = ?"), {engine::Value::integer(number)}};
    return hasEntries(ws, book, same);
}

int markPrinted(engine::Workspace& ws, VatBook book, const engine::Condition& condition)
{
    const VatBookTable& t = vatBookTable(book);
    // The update names izpisan, a column that a book without the flag does not have.
    if (!t.printedFlag)
        return 0;
    engine::Connection& c = ws.connection();
    int marked = 0;
    ws.atomically([&] {
        ws.ensureWriting();
        engine::Statement st = entriesStatement(
            c, QStringLiteral("UPDATE %1 SET \"izpisan\" = 1").arg(c.qualified(vatBooksAlias(), t.table)), condition);
        st.run();
        // The count is read right after the update, before another statement can change it.
        // Entries already marked are updated and counted again unless the condition leaves them
        // out.
        marked = c.changes();
        return true;
    });
    return marked;
}

} // namespace gk::domain
