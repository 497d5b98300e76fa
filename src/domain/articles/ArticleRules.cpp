/*
 * Holds the rules of the article record: what stops a save, how the internet price follows from
 * retail price and discount, how colours are packed into a number and how a picture's path is
 * stored. Refusals are returned as a message with the field concerned, while a price too large to
 * compute throws. The price rules read and write the article cursor's current row.
 */
#include "domain/articles/ArticleRules.h"

#include "domain/codelists/ArticleStock.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

#include <QDir>
#include <QFileInfo>

namespace gk::domain {

namespace {

// The stored width of slika_ar and slika_arv.
constexpr int PicturePathWidth = 250;

} // namespace

// The first failing rule wins. The code is trimmed before its length is compared, so padding does
// not count.
std::optional<Refusal> articleSaveRefusal(const ArticleEntry& entry)
{
    const QString code = entry.sifraArtikla.trimmed();
    if (code.isEmpty())
        return Refusal{QStringLiteral("Šifra artikla je obvezen podatek"), QStringLiteral("sif_ar")};
    if (entry.crtnaKodaSTezo && code.size() != WeightCodeLength)
        return Refusal{QStringLiteral("Šifra artikla z vnosom teže mora biti dolga 7 znakov"), QStringLiteral("sif_ar")};
    if (entry.tarifnaStevilka.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra tarifne številke je obvezen podatek"), QStringLiteral("sif_da")};
    if (entry.glavnaGrupa.trimmed().isEmpty())
        return Refusal{QStringLiteral("Šifra grupe je obvezen podatek"), QStringLiteral("sif_gr")};
    return std::nullopt;
}

std::optional<Refusal> componentRefusal(const QString& article, const engine::Decimal& quantity)
{
    if (article.trimmed().isEmpty())
        return Refusal{QStringLiteral("Vnesi artikel"), QStringLiteral("sif_ar")};
    // Just zero is refused; a negative quantity passes.
    if (quantity.isZero())
        return Refusal{QStringLiteral("Vnesi količino"), QStringLiteral("kolicina")};
    return std::nullopt;
}

engine::Decimal internetPrice(const engine::Decimal& retailPrice, const engine::Decimal& discountPercent)
{
    const engine::Decimal price = retailPrice.rescaled(2);
    const engine::Decimal percent = discountPercent.rescaled(2);
    // price * (10000 - percent) / 10000 in hundredths, exact: the price split at 10000 keeps
    // the product within 64 bits, and only the remainder's part is rounded.
    const std::int64_t factor = 10000 - percent.units();
    const bool negative = (price.units() < 0) != (factor < 0);
    // Negating as unsigned also gives the right magnitude for the smallest 64-bit value.
    const std::uint64_t a = price.units() < 0 ? 0 - std::uint64_t(price.units()) : std::uint64_t(price.units());
    const std::uint64_t b = factor < 0 ? 0 - std::uint64_t(factor) : std::uint64_t(factor);
    std::int64_t whole = 0;
    if (__builtin_mul_overflow(std::int64_t(a / 10000), std::int64_t(b), &whole))
        throw engine::EngineError(QStringLiteral("Internetna cena je prevelika."));
    // For 250,00 less 10%, 25000 units and factor 9000 give 2 * 9000 = 18000 plus 5000 * 9000 /
    // 10000 = 4500, so 225,00. Adding 5000 rounds halves away from zero, as the sign is applied
    // last.
    const std::int64_t units = whole + std::int64_t((a % 10000 * b + 5000) / 10000);
    return engine::Decimal(negative ? -units : units, 2);
}

void deriveInternetPrice(engine::Cursor& arti)
{
    // While the flag is set, webcena_ar keeps its value.
    if (arti.flag(QStringLiteral("akcija_ar")))
        return;
    arti.setValue(QStringLiteral("webcena_ar"),
                  internetPrice(arti.number(QStringLiteral("mpcena_ar")), arti.number(QStringLiteral("popust_ar"))));
}

void takeGroupDiscount(engine::Cursor& arti, const engine::Decimal& groupDiscount)
{
    // Written first, because the derivation reads popust_ar back from the cursor.
    arti.setValue(QStringLiteral("popust_ar"), groupDiscount);
    deriveInternetPrice(arti);
}

Rgb rgbOfColourValue(std::int64_t value)
{
    // Red is the lowest byte: 33023 = 255 + 128 * 256 gives red 255, green 128, blue 0.
    return {int(value % 256), int(value / 256 % 256), int(value / 65536 % 256)};
}

std::int64_t colourValue(const Rgb& rgb)
{
    return rgb.red + 256 * std::int64_t(rgb.green) + 65536 * std::int64_t(rgb.blue);
}

PicturePath storedPicturePath(const QString& chosenFile, const QString& currentFolder, const QString& field)
{
    const QString absolute = QFileInfo(chosenFile).absoluteFilePath();
    QString path = QDir(currentFolder).relativeFilePath(absolute);
    // No relative way there (another volume): the path as chosen.
    if (QDir::isAbsolutePath(path))
        path = QDir::cleanPath(absolute);
    // Counts code points, not UTF-16 units, so a character outside the basic plane counts once. A
    // path of 250 passes; 251 returns an empty path with the refusal.
    if (path.toUcs4().size() > PicturePathWidth)
        return {QString(),
                Refusal{QStringLiteral("Pot do slike je predolga: največ %1 znakov, pot ima %2.")
                            .arg(PicturePathWidth)
                            .arg(path.toUcs4().size()),
                        field}};
    return {path, std::nullopt};
}

} // namespace gk::domain
