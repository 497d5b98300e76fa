/*
 * Fills a combo box from a callback and shows its entries as a table in the popup. setSource()
 * stores the callback, and reload() runs it again on focus and before the popup opens, then puts
 * the choice back by its value, since row numbers may have shifted. The stored value sits on the
 * first item of each row, where valueAt() and indexOfValue() read it.
 */
#include "app/codelists/ChoiceList.h"

#include "app/framework/FieldBinder.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace gk::app {

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    auto* view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setView(view);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void ChoiceList::setEntries(const QList<Entry>& entries)
{
    m_model->clear();
    for (const Entry& e : entries) {
        QList<QStandardItem*> row;
        for (const QString& text : e.columns)
            row << new QStandardItem(text);
        // An entry without columns still needs one item to carry its value.
        if (row.isEmpty())
            row << new QStandardItem;
        row.first()->setData(e.value, FieldBinder::ValueRole);
        m_model->appendRow(row);
    }
    // QComboBox may select the first row by itself when an empty model is filled, which would look
    // like a choice the user made.
    setCurrentIndex(-1);
    // The popup is as wide as its columns, whatever the closed box's width.
    if (auto* table = qobject_cast<QTableView*>(view())) {
        table->resizeColumnsToContents();
        int width = 0;
        for (int c = 0; c < m_model->columnCount(); ++c)
            width += table->columnWidth(c);
        table->setMinimumWidth(width + 4);
    }
}

void ChoiceList::setSource(std::function<QList<Entry>()> source)
{
    m_source = std::move(source);
    reload();
}

void ChoiceList::reload()
{
    if (!m_source)
        return;
    // Taken before setEntries(), which clears both the choice and the text.
    const bool chosen = currentIndex() >= 0;
    const QString value = chosen ? valueAt(currentIndex()) : QString();
    const QString typed = isEditable() ? currentText() : QString();
    setEntries(m_source());
    // When the chosen value is no longer among the entries, indexOfValue() gives -1 and the box
    // ends with no choice.
    if (chosen)
        setCurrentIndex(indexOfValue(value));
    else if (isEditable())
        setEditText(typed); // a list one may type into keeps what was typed
}

void ChoiceList::focusInEvent(QFocusEvent* event)
{
    reload();
    QComboBox::focusInEvent(event);
}

void ChoiceList::showPopup()
{
    reload();
    QComboBox::showPopup();
}

QString ChoiceList::valueAt(int row) const
{
    return itemData(row, FieldBinder::ValueRole).toString();
}

int ChoiceList::indexOfValue(const QString& value) const
{
    // Both sides are trimmed, so "05" finds an entry stored as "05  ". Of entries with equal
    // values the first wins.
    for (int i = 0; i < count(); ++i)
        if (valueAt(i).trimmed() == value.trimmed())
            return i;
    return -1;
}

} // namespace gk::app
