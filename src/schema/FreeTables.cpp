#include "schema/TableBuild.h"
#include "schema/Tables.h"

// Free tables: each lives in a file of its own.
//
// Widths that no format fixes, chosen here:
//   PODA.posta_po C(10); PODA.nicle N(1,0); PODA.kapital N(19,2)
//   OBRESTI.sif_dok N(10,0) (holds a veznidok N(10,0) or an OBREVNOS zap_st N(5,0));
//   OBRESTI.stevdni N(6,0); OBRESTI.realna, OBRESTI.revalo N(9,3) like the OBRE rates they copy;
//   OBRESTI.znesek N(19,2)

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using namespace build;

namespace {

void addNumbered(TableDef& def, const QString& stem, int count, int width)
{
    for (int i = 1; i <= count; ++i)
        def.fields << FieldDef::C(stem + QString::number(i), width);
}

} // namespace

TableDef podaTable()
{
    TableDef def{QStringLiteral("PODA"), {}, {}};
    // Company data.
    def.fields << FieldDef::C("naz_po", 30) << FieldDef::C("nas_po", 30) << FieldDef::C("posta_po", 10)
               << FieldDef::C("kraj_po", 20) << FieldDef::C("zr_po", 30) << FieldDef::C("zr1_po", 2)
               << FieldDef::C("zr2_po", 30) << FieldDef::C("direktor_p", 30) << FieldDef::N("nicle", 1)
               << FieldDef::C("davcna_st", 20) << FieldDef::C("maticna_sr", 13) << amount("kapital")
               << FieldDef::C("srg_st", 10) << FieldDef::C("st_vlozka", 20) << FieldDef::C("sodisce", 50)
               << FieldDef::C("tel_st", 15) << FieldDef::C("fax_st", 15) << FieldDef::C("www", 30)
               << FieldDef::C("email", 30) << FieldDef::C("sif_dej", 10) << FieldDef::C("sif_kol", 3)
               << FieldDef::C("placa_kluc", 6);
    addNumbered(def, "naz_po", 3, 30);
    addNumbered(def, "nas_po", 3, 30);
    // Folders of this program and of the suite's other modules.
    for (const char* name : {"pot_gk", "pot_common", "pot_kpi", "pot_mkf", "pot_os", "pot_pl", "pot_dnev", "pot_zip",
                             "pot_po"})
        def.fields << FieldDef::C(name, 70);
    // Versions of the stored structure, this program's first.
    for (const char* name : {"verzija_gk", "verzija_mk", "verzija_os", "verzija_pl", "verzija_kp", "verzija_kd",
                             "verzija_dn", "verzija_ps", "verzija_po"})
        def.fields << FieldDef::C(name, 15);
    // Settings that only the other modules read.
    for (const char* name : {"prenos_ir", "prenos_gk", "prenosa_gk", "mkf_check", "mkf_minus", "mkf_trak"})
        def.fields << FieldDef::L(name);
    def.fields << FieldDef::N("pos_displa", 1) << FieldDef::N("nacin_pro", 1) << FieldDef::D("datum_gk")
               << FieldDef::D("datum_kpi") << FieldDef::D("datum_mkf");
    addNumbered(def, "prev_kon", 6, 10);
    addNumbered(def, "racu_kon", 6, 10);
    addNumbered(def, "nalo_kon", 6, 10);
    addNumbered(def, "potni_kon", 4, 10);
    addNumbered(def, "fakt_kon", 4, 10);
    return def;
}

TableDef gkresTable()
{
    return {QStringLiteral("gkres"),
            {FieldDef::C("type", 12), FieldDef::C("id", 12), FieldDef::M("name"), FieldDef::L("readonly"),
             FieldDef::N("ckval", 6), FieldDef::M("data"), FieldDef::D("updated")},
            {}};
}

TableDef obrestiTable()
{
    return {QStringLiteral("OBRESTI"),
            {FieldDef::C("sif_pp", 10), FieldDef::N("sif_dok", 10), FieldDef::D("datum_dok"), FieldDef::D("datum_val"),
             FieldDef::D("datum_obr"), FieldDef::D("datum_izr"), FieldDef::N("stevdni", 6), FieldDef::N("realna", 9, 3),
             FieldDef::N("revalo", 9, 3), amount("znesek"), amount("znesek_ra"), amount("znes_rea"),
             amount("znes_rev")},
            {tag("sif_pp")}};
}

} // namespace gk::schema
