#include "domain/posting/VatHandOver.h"

namespace gk::domain {

QList<VatBookEntry> vatHandOver(const VatFlags& flags, LineOrigin origin, const AcceptedLine& line,
                                const std::optional<HandedOpenItem>& openItem)
{
    const HandedOpenItem item = openItem.value_or(HandedOpenItem{});
    const bool counter = origin == LineOrigin::Counter;
    const auto entry = [&](const char* form, const QDate& date, const engine::Decimal& amount) {
        return VatBookEntry{QString::fromLatin1(form), item.linkedDocument, date, item.partnerName, item.vatNumber,
                            amount, line.period};
    };
    QList<VatBookEntry> books;
    // Issued invoices take their document date from the book's own entry, except for a
    // counter-line, which passes the line's date; received invoices always pass it.
    if (flags.issued && !line.debit.isZero())
        books << entry("KNJIGAIR", counter ? line.date : QDate(), line.debit);
    if (flags.received && !line.credit.isZero())
        books << entry("KNJIGAPR", line.date, line.credit);
    if (counter)
        return books; // the EU books are not opened from a counter-line
    if (flags.issuedEu && !line.debit.isZero())
        books << entry("KNJIGAIREU", QDate(), line.debit);
    if (flags.receivedEu && !line.credit.isZero())
        books << entry("KNJIGAPREU", line.date, line.credit);
    return books;
}

} // namespace gk::domain
