/*
 * Builds the open item as a list of values in the field order of the target table and appends it
 * in one go. Fields are matched by name: what the line has is copied, the rest starts blank, and
 * the item's own fields then overwrite the copies.
 */
#include "domain/posting/OpenItemCopy.h"

#include "domain/posting/Document.h"
#include "engine/Cursor.h"

namespace gk::domain {

void appendOpenItem(engine::Cursor& lines, engine::Cursor& openItems, const OpenItemFields& item)
{
    QList<engine::Value> values;
    const auto& lineFields = lines.def().fields;
    for (const engine::FieldDef& f : openItems.def().fields) {
        const int i = lines.def().fieldIndex(f.name);
        values << (i >= 0 && i < lineFields.size() ? lines.value(i) : engine::blankValue(f));
    }
    // A field's index is also its place in the list, since the loop added one value for each
    // field.
    const auto set = [&](const char* field, const engine::Value& v) {
        values[openItems.def().fieldIndex(QString::fromLatin1(field))] = v;
    };
    set("zap_st", engine::Value::integer(nextLineNumber(openItems)));
    set("sif_pp", engine::Value(item.partner));
    set("veznidok", engine::Value::integer(item.linkedDocument));
    set("datum_dur", engine::Value(item.durDate));
    set("datum_val", engine::Value(item.dueDate));
    set("zaprta", engine::Value(false));
    openItems.appendRow(values);
}

} // namespace gk::domain
