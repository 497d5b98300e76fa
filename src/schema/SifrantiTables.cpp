#include "schema/TableBuild.h"
#include "schema/Tables.h"

// Tables of the code-list database SIFRANTI, shared by every business year and by the
// suite's other modules.
//
// Widths that no format fixes, chosen here (entered widths are kept as the stored width):
//   KOPL.naz_kon C(40); KOPL.bu, KOPL.bs C(3) like SIKOPL's, so the codes compare as stored
//   PART.naz_pp, nas_pp, naz_pl_pp, nas_pl_pp C(30); kraj_pp, kraj_pl_pp C(20);
//        posta_pp, posta_pl_pp N(4,0); rabat N(5,2); email, www C(50);
//        izjava_pp L; datum_izj D; placano_pp N(19,2)
//   STM.naz_sm C(10); VALU.naz_va C(30); UPOR.sto_up N(1,0)
//   UPOR.ges_up C(128): a libsodium Argon2id hash string (crypto_pwhash_STRBYTES)
//   OBRE.realna, OBRE.revalorizacijska N(9,3) (up to 999999.999); OBRE.vrsta N(3,0)
//   ARTI.naz_ar C(40); sif_da C(4); prices N(19,2); meja1, meja2, min_ar, sta_ar N(19,3)
//   DAVK.sif_da C(4), naz_da C(30), stopnja_da N(5,2)
//   GRUP.naz_gr C(30); DEEN.sif_de C(3) like ARTI.em_ar, naz_de C(30)
//
// Tags over names, addresses and places (naz_, nas_pp, kraj_pp) are in Slovenian alphabetical
// order (nameTag); codes keep byte order.

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using namespace build;

namespace {

TableDef koplTable()
{
    return {QStringLiteral("KOPL"),
            {FieldDef::C("sif_kon", 10), FieldDef::C("naz_kon", 40), FieldDef::C("sif_skon", 3),
             FieldDef::L("kontosaldakonto"), FieldDef::L("kontostm"), FieldDef::L("prenos_ir"), FieldDef::L("prenos_pr"),
             FieldDef::L("prenos_ireu"), FieldDef::L("prenos_preu"), FieldDef::C("bu", 3), FieldDef::C("bs", 3)},
            {primaryKey("sif_kon"), nameTag("naz_kon")}};
}

TableDef partTable()
{
    return {QStringLiteral("PART"),
            {FieldDef::C("sif_pp", 10),      FieldDef::C("naz_pp", 30),      FieldDef::C("naz1_pp", 50),
             FieldDef::C("naz2_pp", 50),     FieldDef::C("nas_pp", 30),      FieldDef::N("posta_pp", 4),
             FieldDef::C("kraj_pp", 20),     FieldDef::C("tel_pp", 16),      FieldDef::C("fax_pp", 16),
             FieldDef::C("kon_os_pp", 30),   FieldDef::C("davcna_st", 20),   FieldDef::C("maticna_st", 16),
             FieldDef::L("davcni_zav"),      FieldDef::C("ziro_pp", 30),     FieldDef::C("tip_pp", 4),
             FieldDef::M("opombe_pp"),       FieldDef::N("rabat", 5, 2),     amount("kredit_pp"),
             FieldDef::C("sif_va", 4),       FieldDef::C("naz_pl_pp", 30),   FieldDef::C("naz1_pl_pp", 50),
             FieldDef::C("naz2_pl_pp", 50),  FieldDef::C("nas_pl_pp", 30),   FieldDef::N("posta_pl_pp", 4),
             FieldDef::C("kraj_pl_pp", 20),  FieldDef::L("izbira_pp"),       FieldDef::L("izjava_pp"),
             FieldDef::D("datum_izj"),       amount("placano_pp"),           FieldDef::C("email", 50),
             FieldDef::C("www", 50)},
            {primaryKey("sif_pp"), nameTag("naz_pp"), nameTag("nas_pp"), tag("posta_pp"), nameTag("kraj_pp")}};
}

TableDef stmTable()
{
    return {QStringLiteral("STM"), {FieldDef::C("sif_sm", 4), FieldDef::C("naz_sm", 10)},
            {primaryKey("sif_sm"), nameTag("naz_sm")}};
}

TableDef valuTable()
{
    return {QStringLiteral("VALU"), {FieldDef::C("sif_va", 4), FieldDef::C("naz_va", 30), FieldDef::N("dni_va", 3)},
            {primaryKey("sif_va")}};
}

TableDef uporTable()
{
    return {QStringLiteral("UPOR"),
            {FieldDef::C("sif_up", 4), FieldDef::C("naz_up", 20), FieldDef::C("ges_up", 128), FieldDef::N("sto_up", 1)},
            {primaryKey("sif_up"), nameTag("naz_up")}};
}

TableDef obreTable()
{
    // No two rows share a date, but the interest-rate form keeps that itself: the tag is plain.
    return {QStringLiteral("OBRE"),
            {FieldDef::D("datum_obr"), FieldDef::N("realna", 9, 3), FieldDef::N("revalorizacijska", 9, 3),
             FieldDef::N("vrsta", 3)},
            {tag("datum_obr")}};
}

TableDef artiTable()
{
    return {QStringLiteral("ARTI"),
            {FieldDef::C("sif_ar", 13),     FieldDef::C("naz_ar", 40),     FieldDef::C("em_ar", 3),
             FieldDef::C("sif_da", 4),      FieldDef::C("sif_gr", 4),      amount("ncena_ar"),
             amount("pcena_ar"),            amount("mpcena_ar"),           FieldDef::N("meja1", 19, 3),
             amount("pcena1_ar"),           FieldDef::N("meja2", 19, 3),   amount("pcena2_ar"),
             FieldDef::L("skl_ar"),         FieldDef::L("veljaven_ar"),    FieldDef::N("min_ar", 19, 3),
             FieldDef::C("ean_ar", 15),     FieldDef::L("sestavljen"),     FieldDef::C("polica", 30),
             amount("povcena_ar"),          FieldDef::N("sta_ar", 19, 3),  FieldDef::M("opombe_ar"),
             FieldDef::L("vnos_teze"),      FieldDef::L("prenos_ce", true),      FieldDef::L("akcija_ar"),
             FieldDef::N("popust_ar", 5, 2), amount("webcena_ar"),         FieldDef::C("slika_ar", 250),
             FieldDef::C("slika_arv", 250), FieldDef::L("barva_ar"),       FieldDef::N("barva_ar_r", 3),
             FieldDef::N("barva_ar_g", 3),  FieldDef::N("barva_ar_b", 3),  FieldDef::N("sta_nab", 19, 3),
             amount("vre_nab"),             amount("povzne_ar")},
            {primaryKey("sif_ar"), nameTag("naz_ar"), tag("sif_gr"), tag("pcena_ar"), tag("mpcena_ar"),
             {QStringLiteral("grupe"), {"sif_gr", "naz_ar"}, false, {"naz_ar"}}}};
}

TableDef davkTable()
{
    return {QStringLiteral("DAVK"),
            {FieldDef::C("sif_da", 4), FieldDef::C("naz_da", 30), FieldDef::N("stopnja_da", 5, 2)},
            {primaryKey("sif_da")}};
}

TableDef grupTable()
{
    return {QStringLiteral("GRUP"),
            {FieldDef::C("sif_gr", 4), FieldDef::C("naz_gr", 30), FieldDef::C("rang_gr", 4), FieldDef::L("web_gr"),
             FieldDef::N("popust_gr", 5, 2), FieldDef::L("wzaloga_ar", true)},
            {primaryKey("sif_gr")}};
}

TableDef deenTable()
{
    return {QStringLiteral("DEEN"), {FieldDef::C("sif_de", 3), FieldDef::C("naz_de", 30)}, {primaryKey("sif_de")}};
}

} // namespace

QList<TableDef> sifrantiTables()
{
    return {koplTable(), partTable(), stmTable(),  valuTable(), uporTable(),
            obreTable(), artiTable(), davkTable(), grupTable(), deenTable()};
}

} // namespace gk::schema
