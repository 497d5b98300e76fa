/*
 * Checks VAT book entries before they are saved and computes their tax. The rules read amounts by
 * field name through a callback, so they depend on no form or table. sumOf adds up the named
 * fields, and the balance checks compare such sums exactly, without a tolerance.
 */
#include "domain/vat/VatBookRules.h"

#include "domain/common/DisplayFormat.h"

#include <QLocale>

namespace gk::domain {

namespace {

engine::Decimal sumOf(const AmountOf& amount, std::initializer_list<const char*> fields)
{
    engine::Decimal total(0, 2);
    // Each amount is brought to two decimals before it is added, so the total is a sum of rounded
    // values.
    for (const char* f : fields)
        total += amount(QString::fromLatin1(f)).rescaled(2);
    return total;
}

} // namespace

engine::Decimal receivedTotalTax(const AmountOf& amount)
{
    return sumOf(amount, {"davek_ne", "davek_dz_19", "davek_dz_8", "davek_uv", "davek_nz_19", "davek_nz_8",
                          "davek_pa", "promet_u19"});
}

engine::Decimal importTotalTax(const AmountOf& amount)
{
    return sumOf(amount, {"davek_ne", "davek_uv", "promet_u19"});
}

std::optional<Refusal> checkReceivedBalance(const AmountOf& amount)
{
    // Exempt purchases, the foreign base and the flat-rate base are recorded beside the
    // taxable values and take no part in the balance.
    const engine::Decimal difference = sumOf(amount, {"promet"})
                                       - sumOf(amount, {"promet_bre", "promet_uvo", "promet_os"})
                                       - receivedTotalTax(amount);
    // With promet 122.00, promet_bre 100.00 and davek_ne 20.00 the difference is 2.00 and the
    // entry is refused. The sign is positive when the total exceeds its parts, the opposite of
    // checkIssuedBalance.
    if (difference.isZero())
        return std::nullopt;
    return Refusal{QStringLiteral("Razlika ") + differenceText(difference), QStringLiteral("promet")};
}

std::optional<Refusal> checkIssuedBalance(const AmountOf& amount)
{
    const engine::Decimal parts = sumOf(amount, {"promet_bre", "promet_izv", "promet_dru", "promet_dz_8",
                                                 "promet_dz_19", "davek_dz_8", "davek_dz_19", "promet_nz_8",
                                                 "davek_nz_8", "promet_nz_19", "davek_nz_19"});
    const engine::Decimal value = sumOf(amount, {"promet"});
    // An entry whose value is zero is refused even when its parts also add up to zero; the text
    // then shows a zero difference.
    if (parts == value && !value.isZero())
        return std::nullopt;
    return Refusal{QStringLiteral("Razlika v seštevku ") + differenceText(parts - value), QStringLiteral("promet")};
}

std::optional<Refusal> checkPeriodGiven(const QString& period)
{
    if (!period.trimmed().isEmpty())
        return std::nullopt;
    return Refusal{QStringLiteral("Šifra obdobja je obvezen podatek"), QStringLiteral("sif_ob")};
}

QString differenceText(const engine::Decimal& difference)
{
    // Longer amounts are not cut; they simply take more than ten characters.
    return formatPlainAmount(difference).rightJustified(10, u' ');
}

engine::Decimal vatOf(const engine::Decimal& base, VatRate rate)
{
    // Rates in thousandths: 0.200 and 0.085.
    const std::int64_t perMille = rate == VatRate::General ? 200 : 85;
    // Hundredths times thousandths; dividing by 1000 below brings the result back to hundredths.
    const std::int64_t product = base.rescaled(2).units() * perMille;
    // Integer division cuts towards zero, so the half must carry the sign of the product. A base
    // of 1.00 at the reduced rate gives 8500, plus 500 is 9000, so 0.09; a base of -1.00 gives
    // -0.09.
    const std::int64_t half = product < 0 ? -500 : 500;
    return engine::Decimal((product + half) / 1000, 2);
}

} // namespace gk::domain
