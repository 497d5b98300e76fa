#pragma once

#include "engine/Cursor.h"

#include <QString>
#include <cstdint>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// The five VAT books of KPI.
enum class VatBook { Received, Issued, ReceivedEu, IssuedEu, Import };

// What the program knows of a book's table.
struct VatBookTable {
    QString table;       // KNJIGAPR ...
    bool primaryKey;     // zap_st is the table's primary key
    bool printedFlag;    // the entries carry izpisan
    QString printDate;   // the date its printout selects by
};

const VatBookTable& vatBookTable(VatBook book);
// The alias the books' database is attached under.
QString vatBooksAlias();

// The number a new entry takes. In a book without a key it is the highest number among the
// entries not marked deleted, plus one, so a deleted last entry gives its number again. In a
// book keyed by zap_st a deleted entry still holds its number until the table is packed, so
// the new one is taken above every number stored, deleted or not: otherwise it could never be
// stored. Read through the index of zap_st.
std::int64_t nextEntryNumber(engine::Workspace& ws, VatBook book);

// Whether a stored entry not marked deleted carries the number: in a book without a key
// nothing else stops two entries numbered at the same time from both being stored.
bool numberTaken(engine::Workspace& ws, VatBook book, std::int64_t number);

// Whether an entry of the book (not marked deleted) passes `condition`.
bool hasEntries(engine::Workspace& ws, VatBook book, const engine::Condition& condition);

// Marks printed, in one transaction, every entry of the book that passes `condition` (the
// printout's own, built over the book's fields with bound parameters). Nothing for a book
// that keeps no printed flag. Returns the number of entries marked.
int markPrinted(engine::Workspace& ws, VatBook book, const engine::Condition& condition);

} // namespace gk::domain
