/*
 * Reads the company's data from the settings table into report variables and adds the text of the
 * run's bounds. Every name in companyFields() is first set blank and then overwritten with what
 * the first row holds, so the set of names is the same whether or not the database exists.
 */
#include "report/CompanyData.h"

#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "engine/Connection.h"

#include <QFileInfo>

namespace gk::report {

QStringList companyFields()
{
    return {"naz_po",  "nas_po",   "posta_po",  "kraj_po", "zr_po",   "zr1_po", "zr2_po",  "direktor_p",
            "davcna_st", "maticna_sr", "srg_st", "st_vlozka", "sodisce", "tel_st", "fax_st", "www",
            "email",   "sif_dej",  "naz_po1",   "naz_po2", "naz_po3", "nas_po1", "nas_po2", "nas_po3"};
}

Variables companyVariables(const QString& podaPath)
{
    Variables vars;
    for (const QString& f : companyFields())
        vars.set(f, QString());
    if (podaPath.isEmpty() || !engine::databaseExists(podaPath))
        return vars;
    engine::Workspace ws(QStringLiteral("report-poda"));
    ws.attach(podaPath, QString::fromLatin1(schema::PodaName));
    engine::Cursor poda(ws, QString::fromLatin1(schema::PodaName), QString::fromLatin1(schema::PodaName));
    if (!poda.first())
        return vars;
    // A field that this PODA lacks is passed over and keeps the blank set above.
    for (const QString& f : companyFields())
        if (poda.def().fieldIndex(f) >= 0)
            vars.set(f, poda.text(f).trimmed());
    return vars;
}

Variables reportVariables(const QString& podaPath, const QString& bounds)
{
    Variables vars = companyVariables(podaPath);
    vars.set(QStringLiteral("meje"), bounds);
    return vars;
}

} // namespace gk::report
