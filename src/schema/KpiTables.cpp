#include "schema/TableBuild.h"
#include "schema/Tables.h"

// Tables of the VAT-book database KPI, one per business year beside GK.
//
// Widths that no format fixes, chosen here, as the upgrade uses for the books it creates:
// numbers N(10,0), amounts N(19,2), naz_pp C(30).
// OBDO is a stored table of the same structure as GK's period list; the print dialogs of the
// EU books read it here.
// Each book has a tag on the date it is selected by, so that the VAT return's sums over a
// period read only that period's entries.

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using namespace build;

namespace {

FieldDef number(const QString& name)
{
    return FieldDef::N(name, 10);
}

TableDef knjigaprTable()
{
    TableDef def{QStringLiteral("KNJIGAPR"),
                 {number("zap_st"), FieldDef::D("datum_knj"), FieldDef::D("datum_pre"), number("sif_dok"),
                  FieldDef::D("datum_dok"), FieldDef::D("datum_dob"), FieldDef::C("naz_pp", 30),
                  FieldDef::C("davcna_st", 20), FieldDef::C("sif_ob", 2), FieldDef::L("izpisan")},
                 // The next number and the printout read the book by its number, the VAT return
                 // by the date of receipt.
                 {tag("zap_st"), tag("datum_pre")}};
    for (const char* name : {"promet", "promet_bre", "promet_os", "promet_ne", "davek", "davek_ne", "davek_dz_19",
                             "davek_dz_8", "promet_nz", "davek_nz_19", "davek_nz_8", "promet_pa", "davek_pa",
                             "promet_uvo", "davek_uv", "promet_u19"})
        def.fields << amount(name);
    return def;
}

TableDef knjigairTable()
{
    TableDef def{QStringLiteral("KNJIGAIR"),
                 {number("zap_st"), FieldDef::D("datum_knj"), number("sif_dok"), FieldDef::D("datum_dok"),
                  FieldDef::D("datum_dob"), FieldDef::C("naz_pp", 30), FieldDef::C("davcna_st", 20),
                  FieldDef::C("sif_ob", 2), FieldDef::L("izpisan"), FieldDef::M("opombe")},
                 {tag("zap_st"), tag("datum_dob")}};
    for (const char* name : {"promet", "promet_bre", "promet_izv", "promet_dru", "promet_dz_19", "davek_dz_19",
                             "promet_dz_8", "davek_dz_8", "promet_nz_19", "davek_nz_19", "promet_nz_8", "davek_nz_8"})
        def.fields << amount(name);
    return def;
}

TableDef knjigapreuTable()
{
    TableDef def{QStringLiteral("KNJIGAPREU"),
                 {number("zap_st"), FieldDef::D("datum_knj"), FieldDef::D("datum_pre"), number("sif_dok"),
                  FieldDef::D("datum_dok"), FieldDef::D("datum_dob"), FieldDef::C("naz_pp", 30),
                  FieldDef::C("davcna_st", 20), FieldDef::C("sif_ob", 4)},
                 {primaryKey("zap_st"), tag("datum_pre")}};
    for (const char* name : {"promet", "promet_op", "promet_tr", "ddv2", "ddv1", "ddv_ne2", "ddv_ne1"})
        def.fields << amount(name);
    return def;
}

TableDef knjigaireuTable()
{
    return {QStringLiteral("KNJIGAIREU"),
            {number("zap_st"), FieldDef::D("datum_knj"), number("sif_dok"), FieldDef::D("datum_dok"),
             FieldDef::D("datum_dob"), FieldDef::C("naz_pp", 30), FieldDef::C("davcna_st", 20), FieldDef::C("sif_ob", 4),
             amount("promet_op"), amount("promet_dr"), amount("promet_tr")},
            {primaryKey("zap_st"), tag("datum_dok")}};
}

TableDef knjigauvTable()
{
    return {QStringLiteral("KNJIGAUV"),
            {number("zap_st"), FieldDef::D("datum_knj"), FieldDef::D("datum_pre"), number("sif_dok"),
             FieldDef::D("datum_dok"), FieldDef::C("naz_pp", 30), FieldDef::C("sif_ob", 4), amount("promet_uvo"),
             amount("promet_ne"), amount("davek"), amount("davek_ne"), amount("davek_uv"), amount("promet_u19"),
             FieldDef::D("datum_dob"), FieldDef::L("izpisan")},
            {primaryKey("zap_st"), tag("datum_pre")}};
}

} // namespace

QList<TableDef> kpiTables()
{
    return {knjigaprTable(), knjigairTable(), knjigapreuTable(), knjigaireuTable(), knjigauvTable(), obdoTable()};
}

} // namespace gk::schema
