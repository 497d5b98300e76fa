/*
 * Builds a complete row in memory from a blank one and appends it once, so an unknown field name
 * throws before anything is written.
 */
#include "domain/common/Records.h"

#include "engine/Error.h"

namespace gk::domain {

void appendRecord(engine::Cursor& cursor, NamedValues values)
{
    QList<engine::Value> row = engine::blankRow(cursor.def());
    for (const auto& [name, value] : values) {
        const int i = cursor.def().fieldIndex(QString::fromLatin1(name));
        if (i < 0)
            throw engine::EngineError(
                QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(QString::fromLatin1(name), cursor.table()));
        // A field named twice keeps the later value.
        row[i] = value;
    }
    cursor.appendRow(row);
}

} // namespace gk::domain
