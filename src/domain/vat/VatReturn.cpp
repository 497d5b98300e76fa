/*
 * Checks the period of a VAT return and readies a connection for reading it. prepareVatReturn
 * validates first, so a refused period leaves the views and parameters as they were; the summary
 * views can be read only after it returns no refusal.
 */
#include "domain/vat/VatReturn.h"

namespace gk::domain {

std::optional<Refusal> checkVatPeriod(const VatPeriod& period)
{
    const QString first = QString::fromLatin1(VatPeriodFirstField);
    const QString last = QString::fromLatin1(VatPeriodLastField);
    if (!period.first.isValid())
        return Refusal{QStringLiteral("Prvi datum obračuna je obvezen podatek"), first};
    if (!period.last.isValid())
        return Refusal{QStringLiteral("Zadnji datum obračuna je obvezen podatek"), last};
    // Equal dates pass, so a period may be a single day. Both dates are known to be valid here,
    // which the comparison relies on.
    if (period.last < period.first)
        return Refusal{QStringLiteral("Zadnji datum obračuna je pred prvim"), last};
    return std::nullopt;
}

std::optional<Refusal> prepareVatReturn(engine::Connection& connection, const VatPeriod& period)
{
    if (std::optional<Refusal> refused = checkVatPeriod(period))
        return refused;
    schema::createVatViews(connection);
    schema::setViewParameter(connection, QString::fromLatin1(schema::PeriodStartParameter), engine::Value(period.first));
    schema::setViewParameter(connection, QString::fromLatin1(schema::PeriodEndParameter), engine::Value(period.last));
    return std::nullopt;
}

} // namespace gk::domain
