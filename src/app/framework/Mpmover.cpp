#include "app/framework/Mpmover.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/MoverList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

QStringList entriesOf(const QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// Moves the entries to the end of `to`, keeping their order in `from`.
void moveEntries(QListWidget* from, QListWidget* to, bool markedOnly)
{
    for (int i = 0; i < from->count();) {
        if (markedOnly && !from->item(i)->isSelected()) {
            ++i;
            continue;
        }
        QListWidgetItem* item = from->takeItem(i);
        item->setSelected(false);
        to->addItem(item);
    }
}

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
      m_removeAll(button(QStringLiteral("<<"), QStringLiteral("Remove All Items"), this))
{
    setObjectName(QStringLiteral("mpmover"));
    keepStateOnSwitch(this);
    m_source->setPartner(m_selected);
    m_selected->setPartner(m_source);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_add, m_addAll, m_remove, m_removeAll})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_source);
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
    connect(m_selected, &MoverList::droppedFromPartner, this, &Mpmover::addSelected);
    connect(m_source, &MoverList::droppedFromPartner, this, &Mpmover::removeSelected);
}

void Mpmover::setSource(const QStringList& entries)
{
    m_selected->clear();
    m_source->clear();
    m_source->addItems(entries);
}

QStringList Mpmover::source() const
{
    return entriesOf(m_source);
}

QStringList Mpmover::selected() const
{
    return entriesOf(m_selected);
}

void Mpmover::addSelected()
{
    moveEntries(m_source, m_selected, true);
}

void Mpmover::addAll()
{
    moveEntries(m_source, m_selected, false);
}

void Mpmover::removeSelected()
{
    moveEntries(m_selected, m_source, true);
}

void Mpmover::removeAll()
{
    moveEntries(m_selected, m_source, false);
}

} // namespace gk::app
