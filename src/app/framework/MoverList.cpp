/*
 * Extends a list widget so that its entries can be filtered by text and handed to a partner list.
 * Filtering hides rows without removing them, and moving skips hidden rows, so the filter limits
 * what a move can touch. A drag carries the identity of the list it left; the receiving list
 * compares it with its partner and emits a signal, and the move itself is left to whoever listens.
 */
#include "app/framework/MoverList.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace gk::app {

namespace {

// The list's address as decimal text: it is compared within this process and not turned back into
// a pointer.
QByteArray idOf(const MoverList* list)
{
    return QByteArray::number(reinterpret_cast<quintptr>(list));
}

} // namespace

MoverList::MoverList(Role role, QWidget* parent) : QListWidget(parent), m_role(role)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows of one height, laid out in batches as the list scrolls: a code list of a hundred
    // thousand keys opens and scrolls at once.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    // The drag is ours: it carries no entries, only which list it left, since a drop moves
    // the marked entries exactly as the buttons do.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void MoverList::setFilter(const QString& text)
{
    m_filter = text.trimmed();
    applyFilter(0);
}

// Checks rows from `from` to the end, so appending to 500 rows looks at the new ones alone, while
// a changed filter starts at 0.
void MoverList::applyFilter(int from)
{
    setUpdatesEnabled(false);
    for (int i = from; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        it->setHidden(!m_filter.isEmpty() && !it->text().contains(m_filter, Qt::CaseInsensitive));
    }
    setUpdatesEnabled(true);
}

QStringList MoverList::entries(bool shownOnly) const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        if (!shownOnly || !item(i)->isHidden())
            list << item(i)->text();
    return list;
}

void MoverList::appendEntries(const QStringList& list)
{
    const int from = count();
    addItems(list);
    applyFilter(from);
}

// Hidden rows stay, even when marked. With A, B, C shown and A, C marked, B is kept and A, C go to
// the end of `to`. Both lists get new items made from the text, so marks do not survive a move.
void MoverList::moveTo(MoverList* to, bool markedOnly)
{
    QStringList moved;
    QStringList kept;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* it = item(i);
        const bool moves = !it->isHidden() && (!markedOnly || it->isSelected());
        (moves ? moved : kept) << it->text();
    }
    if (moved.isEmpty())
        return;
    clear();
    appendEntries(kept);
    to->appendEntries(moved);
}

bool MoverList::marksAll(const QKeyEvent* event) const
{
    if (!(event->modifiers() & Qt::ShiftModifier))
        return false;
    if (m_role == Role::Source)
        return event->key() == Qt::Key_A;
    return event->text() == QStringLiteral("?");
}

void MoverList::keyPressEvent(QKeyEvent* event)
{
    if (marksAll(event)) {
        selectAll(); // entries the filter hides are not moved for it
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void MoverList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && itemAt(event->position().toPoint());
    m_pressAt = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void MoverList::mouseMoveEvent(QMouseEvent* event)
{
    // Horizontal and vertical distance are added: 5 pixels right and 3 down make 8, enough to
    // start.
    const bool far = (event->position().toPoint() - m_pressAt).manhattanLength() >= DragStartDistance;
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) || !far || selectedItems().isEmpty()) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // Cleared before exec(), which runs an event loop of its own until the drag ends, so another
    // drag needs a new press.
    m_pressed = false;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(MimeType), idOf(this));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

// data() gives an empty array when the format is absent, and that never equals an address text, so
// drags from elsewhere are refused.
bool MoverList::comesFromPartner(const QMimeData* mime) const
{
    return m_partner && mime && mime->data(QString::fromLatin1(MimeType)) == idOf(m_partner);
}

void MoverList::dragEnterEvent(QDragEnterEvent* event)
{
    if (comesFromPartner(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MoverList::dragMoveEvent(QDragMoveEvent* event)
{
    if (comesFromPartner(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MoverList::dropEvent(QDropEvent* event)
{
    if (!comesFromPartner(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit droppedFromPartner();
}

} // namespace gk::app
