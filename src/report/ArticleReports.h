#pragma once

#include "engine/Cursor.h"
#include "report/QuerySource.h"

#include <QString>

namespace gk::report {

// The bounds of SIARTI's page "Izpisi": whole article codes and group codes; blank for none.
struct PriceListBounds {
    QString articleFrom, articleTo;
    QString groupFrom, groupTo;
};

// The price lists cenik_e and cenik_ev: the articles group by group, by name within a group
// (the tag `grupe`), each row once.
RowQuery priceListQuery();

// The articles whose code lies between the bounds as whole codes, and whose group code,
// compared over the trimmed bound's length (at most the group's four characters), lies
// between the group bounds. Every bound a parameter.
engine::Condition priceListCondition(const PriceListBounds& bounds);

} // namespace gk::report
