#include "schema/Tables.h"
#include "schema/ViewSupport.h"
#include "schema/Views.h"

// The ledger's views. Every join goes from the posting lines to a code list by its primary
// key (KOPL.sif_kon, PART.sif_pp, SIKOPL.sif_sikon), so each line costs one index search.
// A code-list row marked deleted counts as missing: the join condition carries its `_del`.
// Lines and open items expose `_recno`, so readers can keep stored order among equal keys.

namespace gk::schema {

using engine::Connection;
using engine::TableDef;
using engine::quoteIdent;

namespace {

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");

// `a."f" AS "f", ...` for every field of the table, after its record number when asked.
QString fieldsOf(const QString& alias, const TableDef& def, bool withRecno)
{
    QStringList cols;
    if (withRecno)
        cols << QStringLiteral("%1.\"_recno\" AS \"_recno\"").arg(alias);
    for (const auto& f : def.fields)
        cols << QStringLiteral("%1.%2 AS %2").arg(alias, quoteIdent(f.name));
    return cols.join(QStringLiteral(", "));
}

// The posting lines whose account exists in KOPL and whose synthetic account exists in SIKOPL.
QString linesWithSyntheticAccount(Connection& c)
{
    return QStringLiteral("%1 AS p JOIN %2 AS k ON k.\"sif_kon\" = p.\"sif_kon\" AND k.\"_del\" = 0 "
                          "JOIN %3 AS s ON s.\"sif_sikon\" = k.\"sif_skon\" AND s.\"_del\" = 0")
        .arg(c.qualified(Gk, "PROMGK"), c.qualified(Sifranti, "KOPL"), c.qualified(Gk, "SIKOPL"));
}

// The turnover by key: the kept table where the ledger has one, else the lines themselves.
QString turnoverRows(Connection& c)
{
    if (c.tableExists(Gk, QStringLiteral("PROMKON")))
        return QStringLiteral("(SELECT \"sif_kon\", \"sif_ob\", \"sif_sm\", \"debet\", \"kredit\" FROM %1 "
                              "WHERE \"_del\" = 0 AND \"st_knjizb\" <> 0)")
            .arg(c.qualified(Gk, "PROMKON"));
    return QStringLiteral("(SELECT \"sif_kon\", \"sif_ob\", \"sif_sm\", \"debet\", \"kredit\" FROM %1 WHERE \"_del\" = 0)")
        .arg(c.qualified(Gk, "PROMGK"));
}

QString gkdnev(Connection& c)
{
    return QStringLiteral("SELECT %1 FROM %2 AS p WHERE p.\"_del\" = 0 ORDER BY p.\"zap_st\", p.\"_recno\"")
        .arg(fieldsOf("p", promgkTable(), true), c.qualified(Gk, "PROMGK"));
}

QString nalog(Connection& c)
{
    return QStringLiteral("SELECT %1 FROM %2 AS p WHERE p.\"_del\" = 0 ORDER BY p.\"sif_nal\", p.\"_recno\"")
        .arg(fieldsOf("p", promgkTable(), true), c.qualified(Gk, "PROMGK"));
}

QString gkkart(Connection& c)
{
    return QStringLiteral("SELECT %1, k.\"naz_kon\" AS \"naz_kon\" FROM %2 AS p "
                          "JOIN %3 AS k ON k.\"sif_kon\" = p.\"sif_kon\" AND k.\"_del\" = 0 "
                          "WHERE p.\"_del\" = 0 ORDER BY p.\"sif_kon\", p.\"zap_st\", p.\"_recno\"")
        .arg(fieldsOf("p", promgkTable(), true), c.qualified(Gk, "PROMGK"), c.qualified(Sifranti, "KOPL"));
}

// Every open-item line whose partner exists, with the partner's name and address.
QString linesWithPartner(Connection& c)
{
    return QStringLiteral("SELECT %1, t.\"naz_pp\" AS \"naz_pp\", t.\"nas_pp\" AS \"nas_pp\", "
                          "t.\"posta_pp\" AS \"posta_pp\", t.\"kraj_pp\" AS \"kraj_pp\" FROM %2 AS a "
                          "JOIN %3 AS t ON t.\"sif_pp\" = a.\"sif_pp\" AND t.\"_del\" = 0 "
                          "WHERE a.\"_del\" = 0")
        .arg(fieldsOf("a", tableOf(Database::Gk, "PROMSA"), true), c.qualified(Gk, "PROMSA"),
             c.qualified(Sifranti, "PART"));
}

QString sakart(Connection& c)
{
    return linesWithPartner(c) + QStringLiteral(" ORDER BY a.\"sif_pp\", a.\"zap_st\", a.\"_recno\"");
}

QString gkbruto(Connection& c)
{
    return QStringLiteral("SELECT s.\"sif_sikon\" AS \"sif_sikon\", s.\"naz_sikon\" AS \"naz_sikon\", "
                          "k.\"sif_kon\" AS \"sif_kon\", k.\"naz_kon\" AS \"naz_kon\", s.\"bu\" AS \"bu\", "
                          "s.\"bs\" AS \"bs\", p.\"debet\" AS \"debet\", p.\"kredit\" AS \"kredit\", "
                          "p.\"sif_ob\" AS \"sif_ob\", p.\"sif_sm\" AS \"sif_sm\" FROM %1 "
                          "WHERE p.\"_del\" = 0 ORDER BY s.\"sif_sikon\", k.\"sif_kon\", p.\"_recno\"")
        .arg(linesWithSyntheticAccount(c));
}

QString gkbs(Connection& c)
{
    // Sums are exact integer hundredths like the amounts they add; a position without
    // postings keeps NULL sums, which the balance sheet shows empty. Read from the kept
    // turnover: the same sums as over the lines, at the cost of the chart.
    return QStringLiteral("SELECT %1, t.\"sum_debet\" AS \"sum_debet\", t.\"sum_kredit\" AS \"sum_kredit\" "
                          "FROM %2 AS b LEFT JOIN ("
                          "SELECT r.\"bs\" AS \"bs\", SUM(r.\"debet\") AS \"sum_debet\", "
                          "SUM(r.\"kredit\") AS \"sum_kredit\" FROM %3 AS r GROUP BY r.\"bs\""
                          ") AS t ON t.\"bs\" = b.\"bs\" WHERE b.\"_del\" = 0 ORDER BY b.\"bs\", b.\"_recno\"")
        .arg(fieldsOf("b", tableOf(Database::Gk, "SIKOPLBS"), false), c.qualified(Gk, "SIKOPLBS"),
             syntheticTurnoverRelation(c));
}

QString gkbrutokon(Connection& c)
{
    return QStringLiteral("SELECT * FROM %1 AS r ORDER BY r.\"sif_sikon\", r.\"sif_kon\"").arg(syntheticTurnoverRelation(c));
}

} // namespace

QString syntheticTurnoverRelation(Connection& c)
{
    return QStringLiteral("(SELECT s.\"sif_sikon\" AS \"sif_sikon\", s.\"naz_sikon\" AS \"naz_sikon\", "
                          "k.\"sif_kon\" AS \"sif_kon\", k.\"naz_kon\" AS \"naz_kon\", s.\"bu\" AS \"bu\", "
                          "s.\"bs\" AS \"bs\", p.\"sif_ob\" AS \"sif_ob\", p.\"sif_sm\" AS \"sif_sm\", "
                          "p.\"debet\" AS \"debet\", p.\"kredit\" AS \"kredit\" FROM %1 AS p "
                          "JOIN %2 AS k ON k.\"sif_kon\" = p.\"sif_kon\" AND k.\"_del\" = 0 "
                          "JOIN %3 AS s ON s.\"sif_sikon\" = k.\"sif_skon\" AND s.\"_del\" = 0)")
        .arg(turnoverRows(c), c.qualified(Sifranti, "KOPL"), c.qualified(Gk, "SIKOPL"));
}

QString accountTurnoverRelation(Connection& c, const QString& where)
{
    return QStringLiteral("(SELECT s.\"sif_sikon\" AS \"sif_sikon\", s.\"naz_sikon\" AS \"naz_sikon\", "
                          "k.\"sif_kon\" AS \"sif_kon\", k.\"naz_kon\" AS \"naz_kon\", s.\"bu\" AS \"bu\", "
                          "s.\"bs\" AS \"bs\", t.\"debet\" AS \"debet\", t.\"kredit\" AS \"kredit\" "
                          "FROM (SELECT p.\"sif_kon\" AS \"sif_kon\", sum(p.\"debet\") AS \"debet\", "
                          "sum(p.\"kredit\") AS \"kredit\" FROM %1 AS p%2 GROUP BY p.\"sif_kon\") AS t "
                          "JOIN %3 AS k ON k.\"sif_kon\" = t.\"sif_kon\" AND k.\"_del\" = 0 "
                          "JOIN %4 AS s ON s.\"sif_sikon\" = k.\"sif_skon\" AND s.\"_del\" = 0)")
        .arg(turnoverRows(c), where.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(where),
             c.qualified(Sifranti, "KOPL"), c.qualified(Gk, "SIKOPL"));
}

QStringList ledgerViewNames()
{
    return {"GKDNEV", "NALOG", "GKKART", "SAKART", "SAPARTNER", "GKBRUTO", "GKBS", "GKBRUTOKON"};
}

void createLedgerViews(Connection& c)
{
    replaceTempView(c, "GKDNEV", gkdnev(c));
    replaceTempView(c, "NALOG", nalog(c));
    replaceTempView(c, "GKKART", gkkart(c));
    replaceTempView(c, "SAKART", sakart(c));
    replaceTempView(c, "SAPARTNER", linesWithPartner(c));
    replaceTempView(c, "GKBRUTO", gkbruto(c));
    replaceTempView(c, "GKBS", gkbs(c));
    replaceTempView(c, "GKBRUTOKON", gkbrutokon(c));
}

} // namespace gk::schema
