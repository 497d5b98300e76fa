#include "schema/TableBuild.h"
#include "schema/Tables.h"

// The transfer files carry the posting line's fields under the names the other modules give
// them (sif_proti for PROMGK's sif_protikon); zap_st is only the import mark, 0 or 1.

namespace gk::schema {

using engine::FieldDef;
using engine::TableDef;
using namespace build;

TableDef prenosgkTable()
{
    return {QStringLiteral("PRENOSGK"),
            {FieldDef::N("zap_st", 1), FieldDef::C("sif_nal", 10), FieldDef::D("datum_nal"), FieldDef::C("sif_kon", 10),
             FieldDef::C("sif_proti", 10), FieldDef::C("tekst", 30), amount("debet"), amount("kredit")},
            {}};
}

TableDef prenossaTable()
{
    TableDef def = prenosgkTable();
    def.name = QStringLiteral("PRENOSSA");
    def.fields << FieldDef::D("datum_dur") << FieldDef::D("datum_val") << FieldDef::C("sif_pp", 10)
               << FieldDef::N("veznidok", 10);
    return def;
}

} // namespace gk::schema
