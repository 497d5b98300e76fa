#include "domain/common/DisplayFormat.h"
#include "engine/Decimal.h"

#include <QDate>
#include <gtest/gtest.h>

#include <limits>

using namespace gk;
using engine::Decimal;

namespace {

// An amount as Qt writes it in the locale: the whole part by QLocale, then its decimal point
// and the decimals.
QString throughQt(const Decimal& amount, const QLocale& locale)
{
    const std::int64_t units = amount.units();
    std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::uint64_t unit = 1;
    for (int i = 0; i < amount.scale(); ++i)
        unit *= 10;
    QString text = locale.toString(static_cast<qulonglong>(magnitude / unit));
    if (amount.scale() > 0)
        text += locale.decimalPoint() + QString::number(magnitude % unit).rightJustified(amount.scale(), u'0');
    return units < 0 ? u'-' + text : text;
}

QLocale withoutGroups(QLocale l)
{
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

// Whatever way a locale groups its digits (in threes, Indian lakhs, not below 10,000), whatever
// digits and symbols it writes, an amount reads as Qt writes it there, with and without
// thousands separators, the locales taken in turn as a report and a form would.
TEST(DisplayFormat, anAmountReadsAsTheLocaleWritesIt)
{
    const QList<QLocale> locales{QLocale(QLocale::Slovenian, QLocale::Slovenia),
                                 QLocale(QLocale::English, QLocale::UnitedStates),
                                 QLocale(QLocale::German, QLocale::Switzerland),
                                 QLocale(QLocale::French, QLocale::France),
                                 QLocale(QLocale::Hindi, QLocale::India),
                                 QLocale(QLocale::Arabic, QLocale::Egypt),
                                 QLocale(QLocale::Spanish, QLocale::Spain),
                                 QLocale(QLocale::Polish, QLocale::Poland),
                                 QLocale::c()};
    const QList<Decimal> amounts{Decimal(0, 2),
                                 Decimal(1, 2),
                                 Decimal(-1, 2),
                                 Decimal(123456, 2),
                                 Decimal(-123456, 2),
                                 Decimal(1234, 0),
                                 Decimal(-98765, 0),
                                 Decimal(1234567, 3),
                                 Decimal(10000000000, 2),
                                 Decimal(std::numeric_limits<std::int64_t>::max(), 2),
                                 Decimal(std::numeric_limits<std::int64_t>::min(), 2)};
    for (int round = 0; round < 2; ++round)
        for (const QLocale& base : locales)
            for (const QLocale& l : {base, withoutGroups(base)})
                for (const Decimal& a : amounts) {
                    SCOPED_TRACE(l.name().toStdString() + " " + a.toString().toStdString());
                    EXPECT_EQ(domain::formatAmount(a, l), throughQt(a, l));
                }
    const QLocale sl(QLocale::Slovenian, QLocale::Slovenia);
    EXPECT_EQ(domain::formatAmount(Decimal(123456, 2), sl), QStringLiteral("1.234,56"));
    EXPECT_EQ(domain::formatAmount(Decimal(-123456, 2), sl), QStringLiteral("-1.234,56"));
    EXPECT_EQ(domain::formatAmount(Decimal(-1, 2), sl), QStringLiteral("-0,01"));
    EXPECT_EQ(domain::formatAmount(Decimal(123456, 2), withoutGroups(sl)), QStringLiteral("1234,56"));
}

// The last date shown is kept: another locale or another day is shown afresh.
TEST(DisplayFormat, aDateIsShownInTheLocaleAskedEachTime)
{
    const QLocale sl(QLocale::Slovenian, QLocale::Slovenia), us(QLocale::English, QLocale::UnitedStates);
    const QDate day(2024, 3, 31);
    EXPECT_EQ(domain::formatDate(day, sl), QStringLiteral("31.03.2024"));
    EXPECT_EQ(domain::formatDate(day, sl), QStringLiteral("31.03.2024"));
    EXPECT_EQ(domain::formatDate(day, us), QStringLiteral("03/31/2024"));
    EXPECT_EQ(domain::formatDate(day.addDays(1), us), QStringLiteral("04/01/2024"));
    EXPECT_EQ(domain::formatDate(day.addDays(1), sl), QStringLiteral("01.04.2024"));
    EXPECT_EQ(domain::formatDate(QDate(), sl), QString());
}
