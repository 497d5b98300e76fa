/*
 * Turns a stored value into what a grid cell needs for one item-data role, choosing by the field's
 * type. Roles it does not handle get an empty QVariant, which leaves the view to its defaults.
 */
#include "app/framework/DisplayFormat.h"

#include "engine/Decimal.h"
#include "engine/Field.h"
#include "engine/Value.h"

#include <QDate>

namespace gk::app {

QVariant cellData(const engine::FieldDef& f, const engine::Value& v, int role)
{
    using engine::FieldType;
    switch (role) {
    case Qt::DisplayRole:
        switch (f.type) {
        case FieldType::Char:
        case FieldType::Memo:
            return v.toText().trimmed();
        case FieldType::Numeric: {
            const engine::Decimal d = v.toDecimal();
            // Whole numbers leave before the blank-zero rule, so a zero count is still shown while
            // a zero amount is not.
            if (f.scale == 0)
                return d.toString();
            return d.isZero() ? QString() : formatAmount(d.rescaled(f.scale));
        }
        case FieldType::Date:
            return formatDate(v.toDate());
        case FieldType::Logical:
            // A flag has no text; its state is given under CheckStateRole.
            return {};
        }
        return {};
    case Qt::CheckStateRole:
        if (f.type == FieldType::Logical)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (f.type == FieldType::Numeric)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

} // namespace gk::app
