/*
 * Checks the rules for saving an article, pricing it, and storing its colour, picture and
 * components. Most rules are plain functions fed with values: a refusal comes back as an optional
 * holding the message and the field it concerns, and an empty one lets the save go on. The
 * Articles fixture is for the rules that work on a record; it creates a database with the one
 * table ARTI and leaves a cursor on a single article, which the tests then change and read
 * directly.
 */
#include "domain/articles/ArticleRules.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace gk;
using engine::Decimal;

namespace {

struct SaveCase {
    const char* name;
    // In order: article code, whether it is weighed, tariff code, group code.
    domain::ArticleEntry entry;
    const char* text; // "" when the save goes on
    const char* field;
};

class ArticleSave : public testing::TestWithParam<SaveCase> {};

TEST_P(ArticleSave, refusesInTheFormsOrder)
{
    const SaveCase& c = GetParam();
    const auto refusal = domain::articleSaveRefusal(c.entry);
    // An empty text marks a case that must pass. The message below reads the refusal only when the
    // expectation fails, and then there is one to read.
    if (QString::fromUtf8(c.text).isEmpty()) {
        EXPECT_FALSE(refusal) << refusal->text.toStdString();
        return;
    }
    // Ends the test here when there is no refusal, since the next lines dereference it.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, QString::fromUtf8(c.text));
    EXPECT_EQ(refusal->field, QString::fromUtf8(c.field));
}

// Shared by the cases of a weighed article. The texts hold letters outside ASCII, so they are read
// with fromUtf8.
const char* const Weight = "Šifra artikla z vnosom teže mora biti dolga 7 znakov";

// Several cases break more than one rule, to show which is reported: code, then the weighed
// length, then tariff, then group. Blanks count as empty, and the length is taken without the
// padding, so " 1234567     " has seven characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleSave,
    testing::Values(
        SaveCase{"complete", {"1000001", false, "A", "G1"}, "", ""},
        SaveCase{"blank_code_first", {"   ", false, "", ""}, "Šifra artikla je obvezen podatek", "sif_ar"},
        SaveCase{"weighed_seven", {"1234567", true, "A", "G1"}, "", ""},
        SaveCase{"weighed_seven_padded", {" 1234567     ", true, "A", "G1"}, "", ""},
        SaveCase{"weighed_six", {"123456", true, "A", "G1"}, Weight, "sif_ar"},
        SaveCase{"weighed_eight", {"12345678", true, "A", "G1"}, Weight, "sif_ar"},
        SaveCase{"weight_before_tariff", {"123456", true, "", ""}, Weight, "sif_ar"},
        SaveCase{"unweighed_six", {"123456", false, "A", "G1"}, "", ""},
        SaveCase{"tariff_before_group", {"1", false, " ", ""}, "Šifra tarifne številke je obvezen podatek", "sif_da"},
        SaveCase{"group", {"1", false, "A", "  "}, "Šifra grupe je obvezen podatek", "sif_gr"}),
    [](const testing::TestParamInfo<SaveCase>& p) { return std::string(p.param.name); });

struct PriceCase {
    const char* retail;
    const char* discount;
    const char* expected;
};

class InternetPrice : public testing::TestWithParam<PriceCase> {};

// Price and discount are parsed to two decimals, and the result is rounded to two once, at the
// end: 123.45 less 99.99 percent is 0.012345, which gives 0.01.
TEST_P(InternetPrice, isTheRetailPriceLessTheDiscountInHundredths)
{
    const PriceCase& c = GetParam();
    EXPECT_EQ(domain::internetPrice(Decimal::parse(QString::fromLatin1(c.retail), 2),
                                    Decimal::parse(QString::fromLatin1(c.discount), 2))
                  .toString(),
              QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, InternetPrice,
                         testing::Values(PriceCase{"200.00", "10.00", "180.00"}, PriceCase{"200.00", "0", "200.00"},
                                         // 9.99 * 0.875 = 8.74125, 0.05 * 0.5 = 0.025 (half away from zero)
                                         PriceCase{"9.99", "12.50", "8.74"}, PriceCase{"0.05", "50", "0.03"},
                                         PriceCase{"-0.05", "50", "-0.03"}, PriceCase{"123.45", "99.99", "0.01"},
                                         // beyond 64 bits in the product, exact all the same
                                         PriceCase{"9999999999999999.99", "0.01", "9998999999999999.99"}));

// The members are destroyed in reverse: cursor, workspace, then the folder with the database file.
struct Articles : testing::Test {
    QTemporaryDir dir;
    engine::Workspace ws;
    std::unique_ptr<engine::Cursor> arti;
    void SetUp() override
    {
        ws.attach(QDir(dir.path()).filePath("SIFRANTI.db"), "SIFRANTI", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "SIFRANTI", schema::tableOf(schema::Database::Sifranti, "ARTI"));
        arti = std::make_unique<engine::Cursor>(ws, "SIFRANTI", "ARTI");
        // The stored internet price of 195.00 is neither the retail price of 200.00 nor the 180.00
        // that a ten percent discount gives, so a test can tell whether it was recalculated.
        domain::appendRecord(*arti, {{"sif_ar", "1"}, {"mpcena_ar", Decimal(20000, 2)}, {"webcena_ar", Decimal(19500, 2)}});
    }
};

TEST_F(Articles, aGroupsDiscountSetsTheInternetPrice)
{
    // Writes the discount and derives the price from it: 200.00 less 10 percent is 180.00.
    domain::takeGroupDiscount(*arti, Decimal(1000, 2));
    EXPECT_EQ(arti->number("popust_ar"), Decimal(1000, 2));
    EXPECT_EQ(arti->number("webcena_ar"), Decimal(18000, 2));
}

TEST_F(Articles, onPromotionTheInternetPriceStays)
{
    // The promotion flag holds back the price but not the discount, which is still taken over.
    // Deriving the price directly must respect the flag too.
    arti->setValue("akcija_ar", true);
    domain::takeGroupDiscount(*arti, Decimal(1000, 2));
    EXPECT_EQ(arti->number("popust_ar"), Decimal(1000, 2));
    EXPECT_EQ(arti->number("webcena_ar"), Decimal(19500, 2));
    domain::deriveInternetPrice(*arti);
    EXPECT_EQ(arti->number("webcena_ar"), Decimal(19500, 2));
}

TEST(ArticleColour, componentsOfTheStoredColourValue)
{
    // Red is the lowest byte, green counts 256 and blue 65536, so 1, 2, 3 is stored as 1 + 512 +
    // 196608 = 197121. Each value is also turned back, so the two functions must stay inverse.
    const struct {
        std::int64_t value;
        int r, g, b;
    } cases[] = {{0, 0, 0, 0}, {255 * 256, 0, 255, 0}, {255, 255, 0, 0}, {255 * 65536, 0, 0, 255},
                 {16777215, 255, 255, 255}, {1 + 2 * 256 + 3 * 65536, 1, 2, 3}};
    for (const auto& c : cases) {
        const domain::Rgb rgb = domain::rgbOfColourValue(c.value);
        EXPECT_EQ(rgb.red, c.r) << c.value;
        EXPECT_EQ(rgb.green, c.g) << c.value;
        EXPECT_EQ(rgb.blue, c.b) << c.value;
        EXPECT_EQ(domain::colourValue(rgb), c.value);
    }
}

TEST(ArticlePicture, isStoredRelativeToTheCurrentFolder)
{
    QTemporaryDir root;
    const QString ledger = root.filePath("2024");
    // Only the ledger folder is created. The pictures do not exist, as the stored path is worked
    // out from the names alone.
    QDir().mkpath(ledger);
    EXPECT_EQ(domain::storedPicturePath(root.filePath("2024/slike/a.jpg"), ledger, "slika_ar").path, "slike/a.jpg");
    EXPECT_EQ(domain::storedPicturePath(root.filePath("slike/b.png"), ledger, "slika_ar").path, "../slike/b.png");
}

TEST(ArticlePicture, aPathTheFieldCannotHoldIsRefused)
{
    const QString folder = "/podatki";
    // The limit applies to the relative path: this one has 259 characters in full but 250 once the
    // folder and its slash are taken off.
    const QString fits = "/podatki/" + QString(250, u'a');
    EXPECT_EQ(domain::storedPicturePath(fits, folder, "slika_arv").path, QString(250, u'a'));
    const auto tooLong = domain::storedPicturePath(fits + "b", folder, "slika_arv");
    ASSERT_TRUE(tooLong.refusal);
    // A refusal leaves the path empty, so no shortened path can be stored by mistake.
    EXPECT_TRUE(tooLong.path.isEmpty());
    EXPECT_EQ(tooLong.refusal->field, "slika_arv");
    EXPECT_EQ(tooLong.refusal->text, "Pot do slike je predolga: največ 250 znakov, pot ima 251.");
}

} // namespace

namespace {

TEST(ArticleComponent, needsAnArticleThenAQuantity)
{
    EXPECT_FALSE(domain::componentRefusal("1000001", Decimal(1, 3)));
    // A negative quantity is accepted; zero is what counts as missing.
    EXPECT_FALSE(domain::componentRefusal("1000001", Decimal(-500, 3)));
    // Both are missing here, and the article is reported first.
    const auto noArticle = domain::componentRefusal("  ", Decimal(0, 3));
    ASSERT_TRUE(noArticle);
    EXPECT_EQ(noArticle->text, "Vnesi artikel");
    const auto noQuantity = domain::componentRefusal("1000001", Decimal(0, 3));
    ASSERT_TRUE(noQuantity);
    EXPECT_EQ(noQuantity->text, "Vnesi količino");
    EXPECT_EQ(noQuantity->field, "kolicina");
}

} // namespace
