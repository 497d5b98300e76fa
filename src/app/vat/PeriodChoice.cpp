/*
 * Builds a drop-down list of periods by walking a cursor from its first row to its last, in a
 * callback the list keeps for later readings.
 */
#include "app/vat/PeriodChoice.h"

#include "engine/Cursor.h"

namespace gk::app {

ChoiceList* periodChoice(engine::Cursor& periods, QWidget* parent, bool withNone)
{
    auto* list = new ChoiceList(parent);
    list->setSource([&periods, withNone] {
        QList<ChoiceList::Entry> entries;
        if (withNone)
            entries << ChoiceList::Entry{{QString(), QString()}, QString()};
        // Each reading moves the caller's cursor past its last row, so its position cannot be
        // relied on.
        for (bool more = periods.first(); more; more = periods.next()) {
            const QString code = periods.text(QStringLiteral("sif_ob")).trimmed();
            entries << ChoiceList::Entry{{code, periods.text(QStringLiteral("naz_ob")).trimmed()}, code};
        }
        return entries;
    });
    list->reload();
    return list;
}

} // namespace gk::app
