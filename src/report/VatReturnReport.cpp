#include "report/VatReturnReport.h"

#include "schema/Views.h"

namespace gk::report {

using engine::FieldDef;

RowQuery vatReturnQuery()
{
    RowQuery query;
    query.relation = QString::fromLatin1(schema::VatReturnView);
    // A view's sums and parameters carry no declared kind; they are dates and amounts.
    query.computed = {FieldDef::D(QString::fromLatin1(schema::PeriodStartParameter)),
                      FieldDef::D(QString::fromLatin1(schema::PeriodEndParameter))};
    QStringList amounts = schema::vatFigureColumns();
    amounts << QString::fromLatin1(schema::VatReturnOutputColumn) << QString::fromLatin1(schema::VatReturnInputColumn);
    for (const QString& column : amounts)
        query.computed << FieldDef::N(column, 19, 2);
    return query;
}

} // namespace gk::report
