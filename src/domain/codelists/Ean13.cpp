/*
 * Computes the check digit of a 13-character article code and turns a mismatch into a refusal that
 * names the expected digit.
 */
#include "domain/codelists/Ean13.h"

namespace gk::domain {

namespace {

int digitAt(const QString& code, int position)
{
    const QChar c = position < code.size() ? code.at(position) : QChar();
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

} // namespace

int ean13CheckDigit(const QString& code)
{
    int odd = 0;
    int even = 0;
    for (int i = 0; i < 12; ++i)
        (i % 2 == 0 ? odd : even) += digitAt(code, i);
    // The sum is at most 54 + 3 * 54 = 216, so the difference stays positive. For 123456789012: 26
    // + 3 * 22 = 92, and 908 % 10 gives 8.
    return (1000 - (odd + even * 3)) % 10;
}

std::optional<Refusal> checkEan13(const QString& code)
{
    const QString c = code.trimmed();
    if (c.size() != 13)
        return std::nullopt;
    const int expected = ean13CheckDigit(c);
    if (digitAt(c, 12) == expected)
        return std::nullopt;
    return Refusal{QStringLiteral("Zadnja številka mora biti ") + QString::number(expected), QStringLiteral("sif_ar")};
}

} // namespace gk::domain
