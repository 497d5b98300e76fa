/*
 * Checks the rules for article codes and low stock, mostly with tables of cases. checkEan13
 * returns no value for an accepted code, otherwise a refusal with its text and the field it
 * concerns. Texts are compared as UTF-8 std::string, so that a failure prints them readably.
 */
#include "domain/codelists/ArticleStock.h"
#include "domain/codelists/Ean13.h"

#include <gtest/gtest.h>

using gk::domain::checkEan13;
using gk::engine::Decimal;

namespace {

struct EanCase {
    const char* what;
    const char* code;
    const char* refusal; // empty: accepted
};

// For 590123412345 the digits in odd places add up to 17 and those in even places to 22, so 17 + 3
// * 22 = 83 and 7 completes 90. With X counted as 0 in the twelfth place the sum is 17 + 3 * 17 =
// 68, hence 2.
const EanCase eanCases[] = {
    {"a valid code", "4006381333931", ""},
    {"another valid code", "5901234123457", ""},
    {"a check digit of 0", "0000000000000", ""},
    {"the wrong check digit", "5901234123458", "Zadnja številka mora biti 7"},
    {"blanks around a 13-digit code do not hide it", "  5901234123458 ", "Zadnja številka mora biti 7"},
    {"12 characters are not tested", "590123412345", ""},
    {"14 characters are not tested", "59012341234570", ""},
    {"a 7-character article code is not tested", "2123456", ""},
    {"a letter counts as 0", "59012341234X7", "Zadnja številka mora biti 2"},
    {"a letter counted as 0 can make the code right", "59012341234X2", ""},
};

} // namespace

TEST(Ean13, CheckDigit)
{
    for (const EanCase& c : eanCases) {
        const auto refusal = checkEan13(QString::fromUtf8(c.code));
        const QString expected = QString::fromUtf8(c.refusal);
        if (expected.isEmpty()) {
            EXPECT_FALSE(refusal.has_value()) << c.what;
        } else {
            ASSERT_TRUE(refusal.has_value()) << c.what;
            EXPECT_EQ(refusal->text.toStdString(), expected.toStdString()) << c.what;
            EXPECT_EQ(refusal->field.toStdString(), "sif_ar") << c.what;
        }
    }
}

TEST(Ean13, OnlyTheCheckDigitPasses)
{
    // 400638133393 gives 20 + 3 * 23 = 89, so of the ten digits just 1 completes 90.
    for (int last = 0; last <= 9; ++last) {
        const QString code = QStringLiteral("400638133393") + QString::number(last);
        const auto refusal = checkEan13(code);
        EXPECT_EQ(refusal.has_value(), last != 1) << last;
        if (refusal) {
            EXPECT_EQ(refusal->text.toStdString(), "Zadnja številka mora biti 1") << last;
        }
    }
}

TEST(ArticleStock, WeightCodeIsTheFirstSevenCharacters)
{
    EXPECT_EQ(gk::domain::weightArticleCode(QStringLiteral("2123456012344")).toStdString(), "2123456");
}

namespace {

struct StockCase {
    const char* what;
    Decimal stock;
    Decimal minimum;
    bool warned;
};

// Decimal(3999, 3) is 3.999. With a minimum of 5 a stock of 4 is still accepted and 3.999 is not,
// so a plain stock < minimum would fail the second case.
const StockCase stockCases[] = {
    {"stock 3, minimum 5", Decimal(3000, 3), Decimal(5000, 3), true},
    {"stock 4, minimum 5", Decimal(4000, 3), Decimal(5000, 3), false},
    {"stock 3.999, minimum 5", Decimal(3999, 3), Decimal(5000, 3), true},
    {"no minimum", Decimal(0, 3), Decimal(0, 3), false},
    {"negative stock, minimum 0", Decimal(-2000, 3), Decimal(0, 3), true},
};

} // namespace

TEST(ArticleStock, MinimumStock)
{
    for (const StockCase& c : stockCases)
        EXPECT_EQ(gk::domain::belowMinimumStock(c.stock, c.minimum), c.warned) << c.what;
}

// Both arguments come padded with blanks; the padding must be cut and one blank put between the
// parts.
TEST(ArticleStock, WarningText)
{
    EXPECT_EQ(gk::domain::minimumStockWarning(QStringLiteral("0042         "), QStringLiteral("VIJAK M6   ")).toStdString(),
              "0042 VIJAK M6 Zaloga manjša od minimalne !");
}
