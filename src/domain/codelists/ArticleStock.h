#pragma once

#include "engine/Decimal.h"

#include <QString>

namespace gk::domain {

// The article code inside a 13-digit label code of an article sold by weight.
inline constexpr int WeightCodeLength = 7;
QString weightArticleCode(const QString& labelCode);

// An article is short when even one more piece would leave it below its minimum.
bool belowMinimumStock(const engine::Decimal& stock, const engine::Decimal& minimum);
QString minimumStockWarning(const QString& code, const QString& name);

} // namespace gk::domain
