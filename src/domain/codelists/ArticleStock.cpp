/*
 * Small calculations on an article's label code and stock, without database access.
 */
#include "domain/codelists/ArticleStock.h"

namespace gk::domain {

QString weightArticleCode(const QString& labelCode)
{
    return labelCode.left(WeightCodeLength);
}

bool belowMinimumStock(const engine::Decimal& stock, const engine::Decimal& minimum)
{
    // With a minimum of 5, a stock of 4 passes (5 < 5 is false) and 3 is short.
    return stock + engine::Decimal::fromInteger(1) < minimum;
}

QString minimumStockWarning(const QString& code, const QString& name)
{
    return code.trimmed() + u' ' + name.trimmed() + QStringLiteral(" Zaloga manjša od minimalne !");
}

} // namespace gk::domain
