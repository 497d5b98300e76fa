/*
 * Joins two lists, four buttons and a filter field into one control for picking entries. Buttons
 * and drops end in the same four operations, which call moveTo() on the list that gives entries
 * away; a double click moves its single item directly. The lists themselves are the state: nothing
 * is kept beside them, so source() and selected() read what the widgets hold at that moment.
 */
#include "app/framework/Mpmover.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/MoverList.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Hands over the item object itself: takeItem() releases it from its list and addItem() makes the
// other list its owner, so nothing is copied or deleted.
void moveOne(QListWidgetItem* item, QListWidget* to)
{
    QListWidget* from = item->listWidget();
    to->addItem(from->takeItem(from->row(item)));
}

QPushButton* button(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    return b;
}

} // namespace

Mpmover::Mpmover(QWidget* parent)
    : QWidget(parent),
      m_source(new MoverList(MoverList::Role::Source, this)),
      m_selected(new MoverList(MoverList::Role::Selected, this)),
      m_add(button(QStringLiteral(">"), QStringLiteral("Add Selected Items"), this)),
      m_addAll(button(QStringLiteral(">>"), QStringLiteral("Add All Items"), this)),
      m_remove(button(QStringLiteral("<"), QStringLiteral("Remove Selected Items"), this)),
      m_removeAll(button(QStringLiteral("<<"), QStringLiteral("Remove All Items"), this)),
      m_filter(new QLineEdit(this))
{
    setObjectName(QStringLiteral("mpmover"));
    keepStateOnSwitch(this);
    // Each list accepts drops from its partner alone, so both directions have to be set.
    m_source->setPartner(m_selected);
    m_selected->setPartner(m_source);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll})
        buttons->addWidget(b);
    buttons->addStretch();
    // A code list of many thousand keys is found in by typing a part of the key.
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Išči ..."));
    m_filter->setClearButtonEnabled(true);
    m_filter->setStatusTip(QStringLiteral("Prikaže le vnose, ki vsebujejo vpisano besedilo"));
    // Connected to the source list alone; what is typed here does not hide anything in the
    // selected list.
    connect(m_filter, &QLineEdit::textChanged, m_source, &MoverList::setFilter);
    auto* sourceColumn = new QVBoxLayout;
    sourceColumn->addWidget(m_filter);
    sourceColumn->addWidget(m_source);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(sourceColumn);
    layout->addLayout(buttons);
    layout->addWidget(m_selected);

    connect(m_add, &QPushButton::clicked, this, &Mpmover::addSelected);
    connect(m_addAll, &QPushButton::clicked, this, &Mpmover::addAll);
    connect(m_remove, &QPushButton::clicked, this, &Mpmover::removeSelected);
    connect(m_removeAll, &QPushButton::clicked, this, &Mpmover::removeAll);
    connect(m_source, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { moveOne(item, m_selected); });
    connect(m_selected, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { moveOne(item, m_source); });
    // The signal comes from the list that received the drop, so a drop on the selected list adds
    // and one on the source list removes.
    connect(m_selected, &MoverList::droppedFromPartner, this, &Mpmover::addSelected);
    connect(m_source, &MoverList::droppedFromPartner, this, &Mpmover::removeSelected);
}

// The filter text stays in force: clear() does not reset it, and appendEntries() applies it to the
// new entries.
void Mpmover::setSource(const QStringList& entries)
{
    m_selected->clear();
    m_source->clear();
    m_source->appendEntries(entries);
}

// Includes entries the filter currently hides.
QStringList Mpmover::source() const
{
    return m_source->entries();
}

QStringList Mpmover::selected() const
{
    return m_selected->entries();
}

void Mpmover::addSelected()
{
    m_source->moveTo(m_selected, true);
}

// Takes the shown entries: with "a" typed and A1, A2, B1 in the source, A1 and A2 move and B1
// stays.
void Mpmover::addAll()
{
    m_source->moveTo(m_selected, false);
}

void Mpmover::removeSelected()
{
    m_selected->moveTo(m_source, true);
}

// Returned entries go to the end, so the source order is not restored: from A, B, C, moving A over
// and back leaves B, C, A.
void Mpmover::removeAll()
{
    m_selected->moveTo(m_source, false);
}

} // namespace gk::app
