/*
 * Joins a search box and a list over one cursor: typing moves the cursor, the model shows the rows
 * around it, and the matching row becomes current. Changing the order reloads the model but
 * returns to the same record. While the code itself moves the list, m_positioning keeps the scroll
 * handler from fetching more rows. Enter in the list or a double click only signals a choice; the
 * owner then asks for the current code.
 */
#include "app/lookups/SearchGrid.h"

#include "app/framework/EntryBehaviour.h"
#include "app/framework/Grid.h"
#include "app/framework/KeyRules.h"
#include "app/lookups/SearchListModel.h"
#include "engine/Error.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// The view lays out its rows later by itself; rows put above the window must be counted in
// the scroll range at once, so the rows on screen stay where they are.
class SearchTable : public Grid {
public:
    using Grid::Grid;
    using QTableView::updateGeometries;
};

QIcon plusIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(30, 120, 40), 3));
    p.drawLine(8, 2, 8, 14);
    p.drawLine(2, 8, 14, 8);
    return QIcon(pixmap);
}

} // namespace

// The cursor is used for as long as the grid lives, so it must outlive the grid.
SearchGrid::SearchGrid(engine::Cursor& cursor, const SearchSpec& searchSpec, QWidget* parent)
    : QWidget(parent), m_cursor(cursor), m_spec(searchSpec), m_searchBox(new QLineEdit(this)),
      m_list(new SearchTable(this)), m_add(new QPushButton(this))
{
    setObjectName(searchSpec.gridName);
    m_searchBox->setObjectName(QStringLiteral("search"));
    upperCaseAsTyped(m_searchBox);
    m_searchBox->setStatusTip(QString::fromUtf8(InitialStatusText));
    m_searchBox->installEventFilter(this);
    keepOwnEnter(m_searchBox); // Enter goes down into the list
    // textEdited fires for the user's typing only, not for text set by code.
    connect(m_searchBox, &QLineEdit::textEdited, this, [this] { search(m_searchBox->text()); });

    m_model = new SearchListModel(cursor, searchSpec.columns, searchSpec.codeField, this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setModel(m_model);
    m_list->setToolTip(QStringLiteral("Klikni naslov za urejenost"));
    m_list->setStatusTip(QString::fromUtf8(InitialStatusText));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling per item makes the scroll bar count rows, which fetchAboveWhenAtTop relies on when
    // it adds a number of rows to the bar's value.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The view must not sort by itself: a heading click changes the cursor's order instead, and
    // the model is read again.
    m_list->setSortingEnabled(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->installEventFilter(this);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { clickHeader(m_spec.columns.value(section).header); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit chosen();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SearchGrid::fetchAboveWhenAtTop);
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0, 0));

    m_add->setObjectName(QStringLiteral("add"));
    m_add->setIcon(plusIcon());
    m_add->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_searchBox);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_add, 0, Qt::AlignLeft);
}

void SearchGrid::search(const QString& text)
{
    const QString key = text.trimmed();
    try {
        // The first field of the current order decides how the text is sought. If the order names
        // no tag, its name is taken as a field name.
        const engine::TagDef* tag = m_cursor.def().tag(m_cursor.order());
        const engine::FieldDef& f = m_cursor.def().field(tag ? tag->fields.value(0) : m_cursor.order());
        if (f.type == engine::FieldType::Numeric) {
            // A number's key does not begin with digits the way text does: the list goes to
            // the first row at or above the number typed, and stays for what is no number.
            bool ok = false;
            const engine::Decimal n = engine::Decimal::parse(key, f.scale, &ok);
            // Returns before the cursor has moved, so the list keeps its place. Empty text is let
            // through and goes to the first row.
            if (!key.isEmpty() && !ok)
                return;
            if (key.isEmpty())
                m_cursor.first();
            else
                m_cursor.seek({engine::Value(n)});
        } else {
            m_cursor.seekPrefix(key);
        }
    } catch (const engine::EngineError&) {
        return; // a number too large for the field: no row to go to
    }
    showRow(m_model->showCursorRow());
}

// Makes the row current and centres it. A negative row means there is none to show: the selection
// is cleared and the list scrolls to its end, so currentCode() is null and nothing can be chosen.
void SearchGrid::showRow(int row)
{
    m_positioning = true;
    if (row < 0) {
        m_list->setCurrentIndex({});
        m_list->clearSelection();
        m_list->scrollToBottom();
    } else {
        const QModelIndex index = m_model->index(row, 0);
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_positioning = false;
}

// Loads earlier rows when the user reaches the top, without the visible rows jumping. If 50 rows
// are added at value 0, the bar goes to 50, and a current row 3 becomes row 53. The guard stays up
// throughout, because setting the bar signals valueChanged again.
void SearchGrid::fetchAboveWhenAtTop(int value)
{
    QScrollBar* bar = m_list->verticalScrollBar();
    if (m_positioning || value != bar->minimum() || !m_model->canFetchBefore())
        return;
    m_positioning = true;
    const QModelIndex current = m_list->currentIndex();
    const int added = m_model->fetchBefore();
    // The scroll range has to grow first; otherwise setValue would be cut to the old maximum.
    static_cast<SearchTable*>(m_list)->updateGeometries();
    bar->setValue(value + added);
    if (current.isValid())
        m_list->setCurrentIndex(m_model->index(current.row() + added, current.column()));
    m_positioning = false;
}

// A heading with no order in the spec does nothing when clicked.
void SearchGrid::clickHeader(const QString& header)
{
    if (const SearchOrder* order = m_spec.orderForHeader(header))
        sortBy(*order);
}

void SearchGrid::sortBy(const SearchOrder& order)
{
    // The current row stays current in the new order.
    const int row = currentRow();
    // Row numbers change with the order, so the record number is kept; 0 stands for no current
    // row.
    const std::int64_t recno = row >= 0 ? m_model->recnoAt(row) : 0;
    m_cursor.setOrder(order.tag);
    m_model->reload();
    // If there was no current row, or its record cannot be reached, the first row is shown, or
    // none when the list is empty.
    if (recno > 0 && m_cursor.gotoRecord(recno))
        showRow(m_model->showCursorRow());
    else
        showRow(m_model->rowCount() > 0 ? 0 : -1);
    m_searchBox->setStatusTip(order.statusText);
    m_list->setStatusTip(order.statusText);
    m_searchBox->setFocus();
}

QString SearchGrid::statusText() const
{
    return m_searchBox->statusTip();
}

int SearchGrid::currentRow() const
{
    const QModelIndex index = m_list->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Null when no row is current, which SearchDialog::choose() takes as nothing chosen.
QString SearchGrid::currentCode() const
{
    const int row = currentRow();
    return row >= 0 ? m_model->codeAt(row) : QString();
}

bool SearchGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter here only moves the focus, so choosing from the search box takes a second Enter in the
    // list.
    if (watched == m_searchBox && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return
                                   || key == Qt::Key_Enter)) {
        m_list->setFocus();
        return true;
    }
    if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Enter is consumed even with no current row, so that it does not travel on to the dialog.
        if (currentRow() >= 0)
            emit chosen();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace gk::app
