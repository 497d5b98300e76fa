/*
 * Offers the rows of a code list in an editable box, by code or by name, and hands over the code
 * in either order. Each entry carries its code as the value beside the displayed columns, so
 * switching the order changes the texts and positions but not what code() returns. Right clicks
 * reach switchOrder by two ways, through the box's own mouse event and through the event filter on
 * its line edit.
 */
#include "app/ledger/CodeChoice.h"

#include "app/framework/EntryBehaviour.h"
#include "engine/Cursor.h"
#include "engine/SortKey.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

namespace gk::app {

CodeChoice::CodeChoice(std::function<QList<Code>()> rows, int width, QWidget* parent)
    : ChoiceList(parent), m_rows(std::move(rows)), m_width(width)
{
    setEditable(true);
    upperCaseAsTyped(lineEdit());
    // Typed text is only a filter value; without this, Enter would add it to the list as an entry.
    setInsertPolicy(QComboBox::NoInsert);
    // The field must also hold a name, which can be longer than the code: a width of 2 still
    // allows 70 characters, and code() cuts typed text to the width.
    lineEdit()->setMaxLength(qMax(width, 70));
    // The editable box's own line edit takes the right click before the box sees it.
    lineEdit()->installEventFilter(this);
    setSource([this] { return entries(); });
    showOrder();
}

QList<ChoiceList::Entry> CodeChoice::entries() const
{
    QList<Code> rows = m_rows();
    QList<Entry> out;
    // The sort is stable and the rows arrive in code order, so rows of the same name stay in code
    // order among themselves.
    if (m_byName) {
        // The engine's one Slovenian order, as the name tags have it.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Code& a, const Code& b) { return engine::sortKey(a.name) < engine::sortKey(b.name); });
        for (const Code& r : rows)
            out << Entry{{r.name, r.code}, r.code};
    } else {
        for (const Code& r : rows)
            out << Entry{{r.code, r.name}, r.code};
    }
    return out;
}

QString CodeChoice::code() const
{
    const int i = currentIndex();
    // The current index can stay on the old entry while the user types over its text, so the entry
    // counts only as long as the text still matches it.
    if (i >= 0 && currentText() == itemText(i))
        return valueAt(i);
    // With a width of 2, a typed " 01a " is trimmed and raised to "01A", then cut to "01".
    return currentText().trimmed().toUpper().left(m_width);
}

void CodeChoice::switchOrder()
{
    // Taken before the list is rebuilt, because the index and the entry text belong to the old
    // order. The code finds the same row again afterwards; text that matches no entry is put back
    // as typed.
    const QString chosen = currentIndex() >= 0 && currentText() == itemText(currentIndex()) ? valueAt(currentIndex())
                                                                                            : QString();
    const QString typed = currentText();
    m_byName = !m_byName;
    setEntries(entries());
    if (!chosen.isEmpty())
        setCurrentIndex(indexOfValue(chosen));
    else
        setEditText(typed);
    showOrder();
}

void CodeChoice::showOrder()
{
    const QString tip = m_byName ? QStringLiteral("Iskanje po nazivu") : QStringLiteral("Iskanje po šifri");
    setToolTip(tip);
    setStatusTip(tip);
    lineEdit()->setToolTip(tip);
    lineEdit()->setStatusTip(tip);
}

void CodeChoice::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        switchOrder();
        event->accept();
        return;
    }
    ChoiceList::mousePressEvent(event);
}

void CodeChoice::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // the right click switches the order; no menu follows it
}

bool CodeChoice::eventFilter(QObject* watched, QEvent* event)
{
    // The editable box's line edit takes the mouse before the box sees it.
    if (watched == lineEdit()) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            switchOrder();
            return true;
        }
        // Swallowed here, or the line edit would open its own menu after the order has switched.
        if (event->type() == QEvent::ContextMenu)
            return true;
    }
    return ChoiceList::eventFilter(watched, event);
}

std::function<QList<CodeChoice::Code>()> CodeChoice::rowsOf(engine::Workspace& ws, const QString& alias,
                                                            const QString& table, const QString& code,
                                                            const QString& name)
{
    // Shared ownership keeps the cursor alive for as long as any copy of the returned function
    // exists; the copies all move this one cursor, and each call starts again from the first row.
    auto cursor = std::make_shared<engine::Cursor>(ws, alias, table);
    cursor->setOrder(code);
    return [cursor, code, name] {
        QList<Code> rows;
        for (bool on = cursor->first(); on; on = cursor->next())
            rows << Code{cursor->text(code).trimmed(), cursor->text(name).trimmed()};
        return rows;
    };
}

} // namespace gk::app
