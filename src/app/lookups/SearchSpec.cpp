/*
 * Builds the fixed descriptions of three search dialogs, over the tables KOPL, PART and ARTI, as
 * plain data with no database access. Each builder returns a fresh SearchSpec by value, naming its
 * columns, its orders and the form for adding a record. Columns and orders are tied together only
 * by their header texts, which orderForHeader compares, so a header changed in one list must be
 * changed in the other.
 */
#include "app/lookups/SearchSpec.h"

#include <QtCore/qnamespace.h>

namespace gk::app {

// Compares the whole text, case included. Null means the column sets no order, as with
// "Kontosaldakonto" or "Žiro". The pointer leads into this spec's own list, so it is good only
// while the spec lives and orders is not changed.
const SearchOrder* SearchSpec::orderForHeader(const QString& header) const
{
    for (const SearchOrder& o : orders)
        if (o.header == header)
            return &o;
    return nullptr;
}

// F5 and F7 both use the tag sif_kon, so they sort the rows alike and differ only in their header
// and status text. The last two columns have no order.
SearchSpec isciKonSpec()
{
    SearchSpec s;
    s.name = QStringLiteral("ISCI_KON");
    s.gridName = QStringLiteral("isci_kongrid");
    s.table = QStringLiteral("KOPL");
    s.codeField = QStringLiteral("sif_kon");
    s.codeLength = 10;
    s.initialTag = QStringLiteral("sif_kon");
    s.columns = {{QStringLiteral("sif_kon"), QStringLiteral("Konto - F5")},
                 {QStringLiteral("naz_kon"), QStringLiteral("Naziv - F6")},
                 {QStringLiteral("sif_skon"), QStringLiteral("Sintetični konto - F7")},
                 {QStringLiteral("kontosaldakonto"), QStringLiteral("Kontosaldakonto")},
                 {QStringLiteral("kontostm"), QStringLiteral("Kontostm")}};
    // KOPL has no tag on sif_skon; a synthetic account is the leading digits of its accounts,
    // so code order lists the accounts by synthetic account as well.
    s.orders = {{QStringLiteral("Konto - F5"), QStringLiteral("sif_kon"), QStringLiteral("Iskanje po šifri"), Qt::Key_F5},
                {QStringLiteral("Naziv - F6"), QStringLiteral("naz_kon"), QStringLiteral("Iskanje po nazivu"), Qt::Key_F6},
                {QStringLiteral("Sintetični konto - F7"), QStringLiteral("sif_kon"),
                 QStringLiteral("Iskanje po sintetičnem kontu"), Qt::Key_F7}};
    s.addForm = QStringLiteral("SIKOPL");
    s.clearTypeAhead = true;
    return s;
}

SearchSpec isciPpSpec()
{
    SearchSpec s;
    s.name = QStringLiteral("ISCI_PP");
    s.gridName = QStringLiteral("isci_ppgrid");
    s.table = QStringLiteral("PART");
    s.codeField = QStringLiteral("sif_pp");
    s.codeLength = 10;
    s.initialTag = QStringLiteral("naz_pp");
    // A column given without a kind stays Plain, the default in SearchColumn.
    s.columns = {{QStringLiteral("naz_pp"), QStringLiteral("Naziv - F5")},
                 {QStringLiteral("sif_pp"), QStringLiteral("Šifra - F6")},
                 {QStringLiteral("nas_pp"), QStringLiteral("Naslov - F7")},
                 {QStringLiteral("posta_pp"), QStringLiteral("Pošta")},
                 {QStringLiteral("kraj_pp"), QStringLiteral("Kraj - F8")},
                 {QStringLiteral("ziro_pp"), QStringLiteral("Žiro")}};
    // The keys follow the columns from left to right, so F5 is the name here but the code in
    // ISCI_KON. "Pošta" has key 0 and can be reached by its header alone.
    s.orders = {{QStringLiteral("Naziv - F5"), QStringLiteral("naz_pp"), QStringLiteral("Iskanje po nazivu"), Qt::Key_F5},
                {QStringLiteral("Šifra - F6"), QStringLiteral("sif_pp"), QStringLiteral("Iskanje po šifri"), Qt::Key_F6},
                {QStringLiteral("Naslov - F7"), QStringLiteral("nas_pp"), QStringLiteral("Iskanje po naslovu"), Qt::Key_F7},
                {QStringLiteral("Pošta"), QStringLiteral("posta_pp"), QStringLiteral("Iskanje po pošti"), 0},
                {QStringLiteral("Kraj - F8"), QStringLiteral("kraj_pp"), QStringLiteral("Iskanje po kraju"), Qt::Key_F8}};
    s.addForm = QStringLiteral("SIPART");
    return s;
}

SearchSpec isciArSpec()
{
    SearchSpec s;
    s.name = QStringLiteral("ISCI_AR");
    s.gridName = QStringLiteral("isci_argrid");
    s.table = QStringLiteral("ARTI");
    s.codeField = QStringLiteral("sif_ar");
    s.codeLength = 13;
    s.initialTag = QStringLiteral("naz_ar");
    // Limits the list to articles whose veljaven_ar is true. The value is bound to the question
    // mark, so the two must stay equal in number and order.
    s.filter = {QStringLiteral("\"veljaven_ar\" = ?"), {engine::Value(true)}};
    s.columns = {{QStringLiteral("naz_ar"), QStringLiteral("Naziv - F5")},
                 {QStringLiteral("sif_ar"), QStringLiteral("Šifra - F6")},
                 {QStringLiteral("sif_gr"), QStringLiteral("Gr-F7")},
                 {QStringLiteral("pcena_ar"), QStringLiteral("Prodajna cena"), SearchColumn::Price},
                 {QStringLiteral("mpcena_ar"), QStringLiteral("MP Cena - F8"), SearchColumn::Price},
                 {QStringLiteral("sta_ar"), QStringLiteral("Zaloga")},
                 {QStringLiteral("slika_ar"), QString(), SearchColumn::HasPicture}};
    // Both price columns can be sorted, but only "MP Cena - F8" has a key. The stock and picture
    // columns have no entry, so orderForHeader gives null for them.
    s.orders = {{QStringLiteral("Naziv - F5"), QStringLiteral("naz_ar"), QStringLiteral("Iskanje po nazivu"), Qt::Key_F5},
                {QStringLiteral("Šifra - F6"), QStringLiteral("sif_ar"), QStringLiteral("Iskanje po šifri"), Qt::Key_F6},
                {QStringLiteral("Gr-F7"), QStringLiteral("sif_gr"), QStringLiteral("Iskanje po grupi"), Qt::Key_F7},
                {QStringLiteral("Prodajna cena"), QStringLiteral("pcena_ar"), QStringLiteral("Iskanje po prodajni ceni"), 0},
                {QStringLiteral("MP Cena - F8"), QStringLiteral("mpcena_ar"),
                 QStringLiteral("Iskanje po maloprodajni ceni"), Qt::Key_F8}};
    s.addForm = QStringLiteral("SIARTI");
    s.clearTypeAhead = true;
    return s;
}

} // namespace gk::app
