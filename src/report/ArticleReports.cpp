/*
 * Supplies what a price list run needs from the article table ARTI: the row query that fixes
 * table, order and keys, and a separate condition that narrows it to the caller's article and
 * group bounds.
 */
#include "report/ArticleReports.h"

#include "report/RowCondition.h"
#include "schema/Files.h"
#include "schema/Tables.h"

namespace gk::report {

namespace {

engine::TableDef arti()
{
    return schema::tableOf(schema::Database::Sifranti, QStringLiteral("ARTI"));
}

} // namespace

RowQuery priceListQuery()
{
    RowQuery query;
    query.database = schema::databaseName(schema::Database::Sifranti);
    query.relation = QStringLiteral("ARTI");
    query.order = {QStringLiteral("sif_gr"), QStringLiteral("naz_ar"), QString::fromLatin1(engine::RecnoColumn)};
    query.byName = {QStringLiteral("naz_ar")};
    query.keyed = true;
    return query;
}

engine::Condition priceListCondition(const PriceListBounds& bounds)
{
    const engine::TableDef def = arti();
    const engine::FieldDef& group = def.field(QStringLiteral("sif_gr"));
    RowCondition condition;
    condition.wholeRange(def.field(QStringLiteral("sif_ar")), bounds.articleFrom, bounds.articleTo);
    // Trimming comes before the cut, so leading blanks don't use up the group's width: at width 4,
    // "  12345" becomes "1234".
    condition.range(group, bounds.groupFrom.trimmed().left(group.width), bounds.groupTo.trimmed().left(group.width));
    return condition.condition();
}

} // namespace gk::report
