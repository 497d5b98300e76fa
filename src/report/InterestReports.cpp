/*
 * Describes the OBRESTI rows as a keyed query over the relation of that name, ordered by
 * engine::RecnoColumn alone.
 */
#include "report/InterestReports.h"

#include "engine/Field.h"
#include "schema/Files.h"

namespace gk::report {

RowQuery obrestiQuery()
{
    RowQuery q;
    q.database = QString::fromLatin1(schema::ObrestiName);
    q.relation = QString::fromLatin1(schema::ObrestiName);
    q.order = {QString::fromLatin1(engine::RecnoColumn)};
    q.keyed = true;
    return q;
}

} // namespace gk::report
