#include "app/ledger/CodeChoice.h"

#include "app/framework/EntryBehaviour.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <algorithm>

namespace gk::app {

CodeChoice::CodeChoice(std::function<QList<Code>()> rows, int width, QWidget* parent)
    : ChoiceList(parent), m_rows(std::move(rows)), m_width(width)
{
    setEditable(true);
    upperCaseAsTyped(lineEdit());
    setInsertPolicy(QComboBox::NoInsert);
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
    if (m_byName) {
        QCollator slovenian(QLocale(QLocale::Slovenian, QLocale::Slovenia));
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Code& a, const Code& b) { return slovenian.compare(a.name, b.name) < 0; });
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
    if (i >= 0 && currentText() == itemText(i))
        return valueAt(i);
    return currentText().trimmed().toUpper().left(m_width);
}

void CodeChoice::switchOrder()
{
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

void CodeChoice::contextMenuEvent(QContextMenuEvent* event)
{
    switchOrder();
    event->accept();
}

bool CodeChoice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::ContextMenu) {
        switchOrder();
        return true;
    }
    return ChoiceList::eventFilter(watched, event);
}

} // namespace gk::app
