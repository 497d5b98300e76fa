/*
 * Builds the row query that reads the trail view, with its columns and their order.
 */
#include "app/audit/TrailQuery.h"

#include "domain/audit/TrailReview.h"

namespace gk::app {

report::RowQuery trailQuery()
{
    using engine::FieldDef;
    report::RowQuery q;
    q.relation = QString::fromLatin1(domain::TrailView);
    q.columns = domain::trailColumns();
    // The first eight follow TrailModel::Column, as the grid picks cells by position; id comes
    // ninth and has no grid column.
    q.computed = {FieldDef::C("cas", 19),      FieldDef::C("sif_up", 4),    FieldDef::C("postaja", 30),
                  FieldDef::C("tabela", 10),   FieldDef::N("recno", 10),    FieldDef::C("operacija", 20),
                  FieldDef::C("dokument", 10), FieldDef::C("spremembe", 250), FieldDef::N("id", 18)};
    // cas goes only to the second, so id settles the order of entries within one second.
    q.order = {QStringLiteral("cas"), QStringLiteral("id")};
    return q;
}

} // namespace gk::app
