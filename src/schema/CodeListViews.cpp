/*
 * Builds the views WEBSGRUP and WEBAGRUP over the groups and B2BARTI over the articles, inside the
 * attached database itself. Views whose tables are missing are skipped, and running it again
 * replaces the definitions.
 */
#include "schema/CodeListViews.h"

#include "engine/Connection.h"
#include "engine/Field.h"

#include <QStringList>

namespace gk::schema {

using engine::quoteIdent;

namespace {

// The names are spelled out when the view is created, so a column added to the table later appears
// only after the views are built again.
QString columnsOf(engine::Connection& c, const QString& alias, const QString& table, const QString& prefix)
{
    QStringList cols;
    for (const engine::FieldDef& f : c.tableDef(alias, table).fields)
        cols << prefix + quoteIdent(f.name);
    return cols.join(QStringLiteral(", "));
}

void replaceView(engine::Connection& c, const QString& alias, const QString& name, const QString& select)
{
    c.exec(QStringLiteral("DROP VIEW IF EXISTS %1.%2").arg(c.schemaOf(alias), quoteIdent(name)));
    c.exec(QStringLiteral("CREATE VIEW %1.%2 AS %3").arg(c.schemaOf(alias), quoteIdent(name), select));
}

} // namespace

void createCodeListViews(engine::Connection& c, const char* aliasName)
{
    const QString alias = QString::fromLatin1(aliasName);
    // A view stored in a file may name only that file's tables, and only unqualified.
    const QString grup = quoteIdent(QStringLiteral("GRUP"));
    if (c.tableExists(alias, QStringLiteral("GRUP"))) {
        const QString fields = columnsOf(c, alias, QStringLiteral("GRUP"), QString());
        // The trimmed length of the code sorts groups into the two views: "A" is in WEBSGRUP
        // alone, "ABC" in WEBAGRUP alone, and a two-character code such as "AB" in both. EXP_5
        // holds that length, last in one view and first in the other.
        const QString length = QStringLiteral("length(trim(\"sif_gr\"))");
        replaceView(c, alias, QStringLiteral("WEBSGRUP"),
                    QStringLiteral("SELECT %1, %2 AS \"EXP_5\" FROM %3 WHERE \"_del\" = 0 AND \"web_gr\" = 1 AND %2 <= 2 "
                                   "ORDER BY \"rang_gr\", \"sif_gr\"")
                        .arg(fields, length, grup));
        replaceView(c, alias, QStringLiteral("WEBAGRUP"),
                    QStringLiteral("SELECT %2 AS \"EXP_5\", %1 FROM %3 WHERE \"_del\" = 0 AND \"web_gr\" = 1 AND %2 > 1 "
                                   "ORDER BY \"rang_gr\"")
                        .arg(fields, length, grup));
    }
    if (c.tableExists(alias, QStringLiteral("ARTI")) && c.tableExists(alias, QStringLiteral("DAVK"))) {
        QStringList cols;
        for (const char* f : {"sif_ar", "sif_gr", "naz_ar", "em_ar", "pcena_ar"})
            cols << QStringLiteral("a.") + quoteIdent(QString::fromLatin1(f));
        // Amounts are stored in hundredths and the rate in hundredths of a percent: the price
        // without VAT is w * 10000 / (10000 + rate), rounded half away from zero in integers.
        cols << QStringLiteral("CASE WHEN 10000 + d.\"stopnja_da\" = 0 THEN 0 ELSE (2 * a.\"webcena_ar\" * 10000 + "
                               "CASE WHEN a.\"webcena_ar\" < 0 THEN -1 ELSE 1 END * (10000 + d.\"stopnja_da\")) / "
                               "(2 * (10000 + d.\"stopnja_da\")) END AS \"WPCENA_AR\"");
        for (const char* f : {"mpcena_ar", "sta_ar", "prenos_ce", "opombe_ar", "slika_ar", "akcija_ar", "slika_arv",
                              "webcena_ar", "popust_ar"})
            cols << QStringLiteral("a.") + quoteIdent(QString::fromLatin1(f));
        cols << QStringLiteral("d.\"stopnja_da\"");
        // The inner join leaves out an article whose tax code has no undeleted row in DAVK; two
        // such rows for one code would list the article twice.
        replaceView(c, alias, QStringLiteral("B2BARTI"),
                    QStringLiteral("SELECT %1 FROM %2 a JOIN %3 d ON d.\"sif_da\" = a.\"sif_da\" AND d.\"_del\" = 0 "
                                   "WHERE a.\"_del\" = 0 AND a.\"prenos_ce\" = 1")
                        .arg(cols.join(QStringLiteral(", ")), quoteIdent(QStringLiteral("ARTI")),
                             quoteIdent(QStringLiteral("DAVK"))));
    }
}

} // namespace gk::schema
