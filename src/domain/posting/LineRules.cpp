/*
 * Decides whether a document header, a document's balance and a single line may be accepted, and
 * proposes the next line from the current one. The functions work only on the values handed to
 * them and look nothing up, so the caller must have set the found and group flags of a draft
 * beforehand. A check returns the first refusal it meets, with a message and the field concerned,
 * or nothing when the input passes.
 */
#include "domain/posting/LineRules.h"

#include "domain/common/DisplayFormat.h"

namespace gk::domain {

namespace {

bool blank(const QString& s)
{
    // Codes may come padded to their width, so a text of spaces counts as missing.
    return s.trimmed().isEmpty();
}

} // namespace

std::optional<Refusal> checkDocumentHeader(const DocumentHeader& header)
{
    if (blank(header.document))
        return Refusal{QStringLiteral("Šifra naloga je obvezen podatek"), QStringLiteral("sif_nal")};
    if (!header.date.isValid())
        return Refusal{QStringLiteral("Datum naloga je obvezen podatek"), QStringLiteral("datum_nal")};
    if (blank(header.period))
        return Refusal{QStringLiteral("Šifra obdobja je obvezen podatek"), QStringLiteral("sif_ob")};
    return std::nullopt;
}

std::optional<Refusal> checkDocumentBalance(const engine::Decimal& debit, const engine::Decimal& credit)
{
    if (debit == credit)
        return std::nullopt;
    // The message shows the size of the gap without its sign: debit 100.00 and credit 80.00 give
    // -20.00, reported as 20.00.
    engine::Decimal difference = (credit - debit).rescaled(2);
    if (difference.isNegative())
        difference = -difference;
    // The field name stays empty because the imbalance belongs to the whole document, not to one
    // entry field.
    return Refusal{QStringLiteral("Saldo naloga je ") + formatPlainAmount(difference), QString()};
}

std::optional<Refusal> checkLine(const LineDraft& line)
{
    if (blank(line.account))
        return Refusal{QStringLiteral("Šifra Konta je obvezen podatek"), QStringLiteral("Konto")};
    // Tested after the blank check, so that an empty account is reported as missing and not as
    // unknown to the chart.
    if (!line.accountFound)
        return Refusal{QStringLiteral("Konto ") + line.account.trimmed() + QStringLiteral(" ne obstaja v kontnem planu"),
                       QStringLiteral("Konto")};
    if (blank(line.contra))
        return Refusal{QStringLiteral("Šifra Protikonta je obvezen podatek"), QStringLiteral("Protikonto")};
    if (blank(line.text))
        return Refusal{QStringLiteral("Opis knjižbe je obvezen podatek"), QStringLiteral("Tekst")};
    if (blank(line.period))
        return Refusal{QStringLiteral("Šifra obdobja je obvezen podatek"), QStringLiteral("Obdobje knjiženja")};
    // Together with the next check this lets through exactly one non-zero amount per line. Only
    // zero is tested, so a negative amount passes.
    if (line.debit.isZero() && line.credit.isZero())
        return Refusal{QStringLiteral("Znesek je obvezen podatek"), QStringLiteral("Debet")};
    if (!line.debit.isZero() && !line.credit.isZero())
        return Refusal{QStringLiteral("Vnesi ali kredit ali debet"), QStringLiteral("Debet")};
    // An entered partner that was not found gets the same message as an empty one. Accounts
    // outside the open-item group skip this check and the next.
    if (line.openItemGroup && (blank(line.partner) || !line.partnerFound))
        return Refusal{QStringLiteral("Šifra partnerja je obvezen podatek"), QStringLiteral("Šifra PP")};
    // Zero stands for no linked document.
    if (line.openItemGroup && line.linkedDocument == 0)
        return Refusal{QStringLiteral("Številka veznega dokumenta je obvezen podatek"),
                       QStringLiteral("Vezni dokument")};
    if (line.costCentreGroup && blank(line.costCentre))
        return Refusal{QStringLiteral("Šifra stroškovnega mesta je obvezen podatek"), QStringLiteral("Šifra SM")};
    return std::nullopt;
}

ProposedLine proposeLine(const ProposedLine& current, LineOrigin origin)
{
    if (origin == LineOrigin::Add)
        return {current.account, current.contra, current.text, engine::Decimal(0, 2), engine::Decimal(0, 2)};
    // Accounts and amounts both change sides: a debit of 50 on A against B becomes a credit of 50
    // on B against A, so the two lines balance.
    return {current.contra, current.account, current.text, current.credit, current.debit};
}

} // namespace gk::domain
