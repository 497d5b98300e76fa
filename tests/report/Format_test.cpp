/*
 * Checks that a report's cells and the domain's formatting functions give the same text for an
 * amount and a date, whichever default locale the program runs under.
 */
#include "domain/common/DisplayFormat.h"
#include "report/Format.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace gk;

namespace {

// Switches the program's locale for one test and back.
struct LocaleFor {
    explicit LocaleFor(const QLocale& l) { QLocale::setDefault(l); }
    // Sets Slovenian outright and not the locale found before, so other tests are taken to run
    // under it.
    ~LocaleFor() { QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia)); }
};

} // namespace

TEST(Format, AReportShowsAmountsAndDatesAsTheFormsDo)
{
    const engine::Decimal amount(-123456789, 2);
    const QDate date(2024, 3, 1);
    report::CellFormat money;
    money.kind = report::CellFormat::Amount;
    report::CellFormat day;
    day.kind = report::CellFormat::Date;
    for (const QLocale& l : {QLocale(QLocale::Slovenian, QLocale::Slovenia), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(l.name().toStdString());
        const LocaleFor use(l);
        EXPECT_EQ(report::formatValue(engine::Value(amount), report::ValueType::Number, money),
                  domain::formatAmount(amount));
        EXPECT_EQ(report::formatValue(engine::Value(date), report::ValueType::Date, day), domain::formatDate(date));
    }
    // The loop only compares the two sides with each other; these literals pin the text itself, so
    // both cannot drift together.
    EXPECT_EQ(domain::formatAmount(amount), QString("-1.234.567,89"));
    EXPECT_EQ(domain::formatDate(date), QString("01.03.2024"));
}
