#include "schema/TableBuild.h"
#include "schema/Tables.h"

// Tables of the ledger database GK, one business year.
//
// Widths that no format fixes, chosen here:
//   PROMGK.zap_st, PROMSA.zap_st   N(10,0)  a running number over a whole year's lines
//   PROMGK.tekst, PROMSA.tekst     C(30)    the entry dialog takes 30 characters
//   SIKOPL.naz_sikon               C(50)
// Tags added beyond those described: SIKOPLBS `bs` and SIKOPLBU `bu` (not unique), because
// GKBS lists the positions in code order and SIKOPL joins them by code.
//
// PROMKON is ours: the turnover of the stored posting lines per account, period and cost
// centre (widths as PROMGK's), kept by every write of lines in the same transaction, so that
// the gross balance and the closing sheet read a few thousand rows instead of the whole book.
// st_knjizb counts the lines behind a row: a row of no lines is no row of the balance, even
// where its lines' amounts summed to zero.

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using namespace build;

namespace {

TableDef promTable()
{
    return {QStringLiteral("PROM"),
            {FieldDef::C("sif_nal", 10), FieldDef::D("datum_nal"), FieldDef::C("sif_ob", 2), amount("salddebet"),
             amount("saldkredit"), FieldDef::C("sif_pp", 10), FieldDef::N("veznidok", 10), FieldDef::D("datum_dur"),
             FieldDef::D("datum_val")},
            {tag("sif_nal")}};
}

TableDef promsaTable()
{
    // An open-item line starts as a field-by-field copy of its posting line, so PROMSA's
    // leading fields are PROMGK's, whatever PROMGK becomes.
    TableDef def{QStringLiteral("PROMSA"), promgkTable().fields, {}};
    def.fields << FieldDef::C("sif_pp", 10) << FieldDef::N("veznidok", 10) << FieldDef::D("datum_dur")
               << FieldDef::D("datum_val") << FieldDef::L("zaprta");
    def.tags = {tag("sif_nal"), tag("sif_pp"), tag("zap_st"), {QStringLiteral("vezni"), {"sif_pp", "veznidok"}, false}};
    return def;
}

TableDef sikoplTable()
{
    return {QStringLiteral("SIKOPL"),
            {FieldDef::C("sif_sikon", 3), FieldDef::C("naz_sikon", 50), FieldDef::C("bu", 3), FieldDef::C("bs", 3)},
            {primaryKey("sif_sikon")}};
}

TableDef sikoplbsTable()
{
    return {QStringLiteral("SIKOPLBS"), {FieldDef::C("bs", 3), FieldDef::C("naz_bs", 70)}, {tag("bs")}};
}

TableDef sikoplbuTable()
{
    return {QStringLiteral("SIKOPLBU"), {FieldDef::C("bu", 3), FieldDef::C("naz_bu", 70)}, {tag("bu")}};
}

TableDef promkonTable()
{
    return {QStringLiteral("PROMKON"),
            {FieldDef::C("sif_kon", 10), FieldDef::C("sif_ob", 2), FieldDef::C("sif_sm", 4), amount("debet"),
             amount("kredit"), FieldDef::N("st_knjizb", 10)},
            {{QStringLiteral("kljuc"), {"sif_kon", "sif_ob", "sif_sm"}, true}}};
}

TableDef obrevnosTable()
{
    return {QStringLiteral("OBREVNOS"),
            {FieldDef::N("zap_st", 5), FieldDef::C("sif_nal", 10), FieldDef::D("datum_nal"), FieldDef::C("sif_kon", 10),
             FieldDef::C("sif_protikon", 10), amount("debet"), amount("kredit"), FieldDef::C("tekst", 50),
             FieldDef::C("sif_up", 4), FieldDef::N("veznidok", 10), FieldDef::C("sif_pp", 10), FieldDef::C("sif_sm", 4),
             FieldDef::D("datum_dur"), FieldDef::D("datum_val"), FieldDef::C("sif_ob", 2)},
            {}};
}

} // namespace

TableDef promgkTable()
{
    // sif_sm stays the last field: older tables received it last from the upgrade.
    return {QStringLiteral("PROMGK"),
            {FieldDef::N("zap_st", 10), FieldDef::C("sif_nal", 10), FieldDef::D("datum_nal"), FieldDef::C("sif_kon", 10),
             FieldDef::C("sif_protikon", 10), amount("debet"), amount("kredit"), FieldDef::C("tekst", 30),
             FieldDef::C("sif_up", 4), FieldDef::C("sif_ob", 2), FieldDef::C("sif_sm", 4)},
            // zap_st beside the two described tags: the journal walks the lines in this order.
            // promet holds what the turnover by account, period and cost centre sums, with the
            // deletion mark: ORSUMI and the posting check read it instead of the book.
            {tag("sif_nal"), tag("sif_kon"), tag("zap_st"),
             {QStringLiteral("promet"), {"sif_kon", "sif_ob", "sif_sm", "debet", "kredit"}, false, {}, true}}};
}

TableDef obdoTable()
{
    return {QStringLiteral("OBDO"), {FieldDef::C("sif_ob", 2), FieldDef::C("naz_ob", 30)}, {tag("sif_ob")}};
}

QList<TableDef> gkTables()
{
    return {promTable(),    promgkTable(),   promsaTable(),   obdoTable(),     sikoplTable(),
            sikoplbsTable(), sikoplbuTable(), obrevnosTable(), promkonTable()};
}

} // namespace gk::schema
