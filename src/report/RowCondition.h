#pragma once

#include "engine/Cursor.h"
#include "engine/Field.h"
#include "engine/Value.h"

#include <QList>
#include <QStringList>

namespace gk::report {

// The one builder of row conditions for every filter dialog and printout. Each bound that is
// set adds one comparison, joined by "and"; a 0, an empty date and a blank text set none. A
// text bound compares over its own length, so an upper bound "4" admits every code that
// begins with 4. Every bound is a bound parameter: what a user types is never SQL text.
class RowCondition {
public:
    // A lower and an upper bound on one field; either may be unset.
    RowCondition& range(const engine::FieldDef& field, const engine::Value& lower, const engine::Value& upper);
    RowCondition& lower(const engine::FieldDef& field, const engine::Value& bound);
    RowCondition& upper(const engine::FieldDef& field, const engine::Value& bound);
    // Bounds on a code compared over the field's whole width, blanks included: an upper bound
    // "12" admits "12" but not "123" (a code range of whole codes, not of their beginnings).
    RowCondition& wholeRange(const engine::FieldDef& field, const engine::Value& lower, const engine::Value& upper);
    // The field equals one of the values (the keys a user picked from a list).
    RowCondition& oneOf(const engine::FieldDef& field, const QList<engine::Value>& values);
    // The same for a name field kept in Slovenian order: asked through its sort keys as well,
    // so that the index of the name order finds the rows.
    RowCondition& oneOfNames(const engine::FieldDef& field, const QList<engine::Value>& values);

    engine::Condition condition() const;

    // Whether a bound is unset: 0, the empty date, blank text.
    static bool isUnset(const engine::FieldDef& field, const engine::Value& bound);

private:
    void bound(const engine::FieldDef& field, const engine::Value& bound, bool upper);

    QStringList m_terms;
    QList<engine::Value> m_params;
};

} // namespace gk::report
