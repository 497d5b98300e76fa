#pragma once

#include "domain/common/Refusal.h"
#include "engine/Decimal.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace gk::engine {
class Cursor;
}

namespace gk::domain {

// What SIARTI's save looks at, named by the form's captions.
struct ArticleEntry {
    QString sifraArtikla;      // sif_ar
    bool crtnaKodaSTezo = false; // vnos_teze
    QString tarifnaStevilka;   // sif_da
    QString glavnaGrupa;       // sif_gr
};

// The first refusal of an article's save, in the form's order: the code, the length of a
// weighed article's code (its bar code holds WeightCodeLength characters of it), the tax
// tariff, the group.
std::optional<Refusal> articleSaveRefusal(const ArticleEntry& entry);

// SESTVNOS's "Zapiši": a component names an article and a quantity other than zero.
std::optional<Refusal> componentRefusal(const QString& article, const engine::Decimal& quantity);

// The internet price: the retail price less the discount in percent, rounded half away from
// zero to hundredths.
engine::Decimal internetPrice(const engine::Decimal& retailPrice, const engine::Decimal& discountPercent);

// The group has been chosen: the article takes the group's discount, and its internet price
// follows unless it is on promotion. `arti` is positioned on the article being edited.
void takeGroupDiscount(engine::Cursor& arti, const engine::Decimal& groupDiscount);
// The discount has been entered: the internet price follows unless the article is on promotion.
void deriveInternetPrice(engine::Cursor& arti);

// A colour as the suite stores it: red + 256 * green + 65536 * blue.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
Rgb rgbOfColourValue(std::int64_t value);
std::int64_t colourValue(const Rgb& rgb);

// The path a chosen picture is stored under: relative to `currentFolder` (the ledger folder),
// so that the pictures move with the data; a path longer than the field would be cut and lead
// nowhere, so it is refused instead.
struct PicturePath {
    QString path;
    std::optional<Refusal> refusal;
};
PicturePath storedPicturePath(const QString& chosenFile, const QString& currentFolder, const QString& field);

} // namespace gk::domain
