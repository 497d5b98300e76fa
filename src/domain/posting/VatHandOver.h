#pragma once

#include "domain/posting/LineRules.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace gk::domain {

// The VAT flags of the line's account in KOPL.
struct VatFlags {
    bool issued = false;         // prenos_ir
    bool received = false;       // prenos_pr
    bool issuedEu = false;       // prenos_ireu
    bool receivedEu = false;     // prenos_preu
};

// The open item written for the line, with its partner, when the account has one.
struct HandedOpenItem {
    std::int64_t linkedDocument = 0; // veznidok
    QString partnerName;             // naz_pp
    QString vatNumber;               // davcna_st
};

// One VAT-book form to open with its six values.
struct VatBookEntry {
    QString form; // KNJIGAIR, KNJIGAPR, KNJIGAIREU, KNJIGAPREU
    std::int64_t invoice = 0;
    QDate documentDate; // empty where the book's entry takes no date from the posting
    QString partnerName;
    QString vatNumber;
    engine::Decimal amount;
    QString period;

    bool operator==(const VatBookEntry&) const = default;
};

struct AcceptedLine {
    QDate date;
    engine::Decimal debit;
    engine::Decimal credit;
    QString period;
};

// Which VAT-book forms an accepted line opens, in their order, with their values. A line on
// an account without an open item passes an empty number, name and tax number rather than
// those of whatever item happened to be current.
QList<VatBookEntry> vatHandOver(const VatFlags& flags, LineOrigin origin, const AcceptedLine& line,
                                const std::optional<HandedOpenItem>& openItem);

} // namespace gk::domain
