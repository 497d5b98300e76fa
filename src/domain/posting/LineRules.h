#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QString>
#include <optional>

namespace gk::domain {

// The header of the journal document being entered: number, date and period.
struct DocumentHeader {
    QString document; // sif_nal
    QDate date;       // datum_nal
    QString period;   // sif_ob
};

// The first missing header value, in the order number, date, period.
std::optional<Refusal> checkDocumentHeader(const DocumentHeader& header);

// A document is stored only when its debits equal its credits.
std::optional<Refusal> checkDocumentBalance(const engine::Decimal& debit, const engine::Decimal& credit);

// A posting line as the entry dialog holds it when "Zapiši" is pressed. Fields are named by
// the dialog's captions, where a refusal puts the cursor.
struct LineDraft {
    QString account;    // "Konto"
    bool accountFound = false; // the account lookup found the code in KOPL
    QString contra;     // "Protikonto"
    QString text;       // "Tekst"
    QString period;     // "Obdobje knjiženja"
    engine::Decimal debit;
    engine::Decimal credit;
    bool openItemGroup = false; // the account is an open-item account
    QString partner;            // "Šifra PP"
    bool partnerFound = false;  // the partner lookup found the code in PART
    std::int64_t linkedDocument = 0; // "Vezni dokument"
    bool costCentreGroup = false;    // the account is a cost-centre account
    QString costCentre;              // "Šifra SM"
};

// What the entry dialog's fields take, for every writer of lines: the text up to this many
// characters, turned to upper case as it is typed; amounts up to this many digits before the
// decimal mark.
inline constexpr int LineTextWidth = 30;
inline constexpr int AmountIntegerDigits = 12;

// The checks of an accepted line, in their order; the first that fails. An account must be
// in the chart: the reports read the ledger through it and would leave such a line out.
std::optional<Refusal> checkLine(const LineDraft& line);

// What a new line proposes from the line that was current before.
struct ProposedLine {
    QString account;
    QString contra;
    QString text;
    engine::Decimal debit;
    engine::Decimal credit;
};
enum class LineOrigin { Add, Counter }; // "Dodaj", "Protiknj"
// "Dodaj" keeps account, counter-account and text with no amount; "Protiknj" crosses them.
ProposedLine proposeLine(const ProposedLine& current, LineOrigin origin);

} // namespace gk::domain
