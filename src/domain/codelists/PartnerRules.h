#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// A partner code read as a number from its leading digits (leading blanks skipped); a code
// without leading digits counts as 0.
std::int64_t leadingNumber(const QString& code);
// The code `new` proposes: the largest numeric value of the codes plus one, without blanks.
QString nextFreeCode(const QStringList& codes);
// The same over every partner of `part` (rows marked deleted are left out). A partner marked
// deleted still holds its code until the table is packed, and storing that code would fail,
// so such a code is passed over for the next one. The cursor is moved: give it one of its own.
QString nextFreePartnerCode(engine::Cursor& part);

// An institutional sector of "Tip PP": the name the list shows, the code `tip_pp` stores.
struct Sector {
    QString name;
    QString code;
};
const QList<Sector>& sectors();

// "Kopiraj": the partner's own name and address become the payer's, whatever those were.
void copyPartnerToPayer(engine::Cursor& part);

// Reverses the envelope mark `izbira_pp` of every partner, written at once in one
// transaction. The cursor must write unbuffered; it is moved.
void reverseSelectionMarks(engine::Cursor& part);

} // namespace gk::domain
