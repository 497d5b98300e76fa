/*
 * Sizes table columns by what their fields can hold. Setting a model runs fitColumns(), which
 * measures each column and keeps the widths in m_fitted; the size hint adds these up, so a layout
 * can open the grid with its columns in view. The pixel widths come from a character count the
 * model supplies in its header data, or else from the rows it holds.
 */
#include "app/framework/Grid.h"

#include "engine/Field.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace gk::app {

namespace {

constexpr int TextCap = 30;   // characters of the widest text column
constexpr int AmountCap = 16; // "-999.999.999,99" and a little room
constexpr int MemoChars = 30;
constexpr int CellMargin = 14; // the cell's padding and the grid line

} // namespace

int displayChars(const engine::FieldDef& field)
{
    switch (field.type) {
    case engine::FieldType::Char:
        // A width of 200 gives 30, and a width of 0 still gives 1.
        return std::clamp(field.width, 1, TextCap);
    case engine::FieldType::Numeric: {
        const int whole = std::max(1, field.width - field.scale);
        // Digits, a separator for each further group of three, the decimal mark with the decimals,
        // and a sign. Width 8 and scale 2 give 6 + 1 + 3 + 1 = 11, the length of "-999.999,99";
        // width 12 and scale 2 give 17, which is cut to AmountCap.
        const int chars = whole + (whole - 1) / 3 + (field.scale > 0 ? field.scale + 1 : 0) + 1;
        return std::min(chars, AmountCap);
    }
    case engine::FieldType::Date:
        return 10;
    case engine::FieldType::Logical:
        return 2;
    case engine::FieldType::Memo:
        return MemoChars;
    }
    return TextCap;
}

Grid::Grid(QWidget* parent) : QTableView(parent)
{
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumSectionSize(24);
}

void Grid::setModel(QAbstractItemModel* model)
{
    // The base class takes the model first, since fitColumns() asks model() for its columns.
    QTableView::setModel(model);
    fitColumns();
}

int Grid::fittedWidthOf(int column) const
{
    int width = horizontalHeader()->sectionSizeHint(column);
    const QVariant chars = model()->headerData(column, Qt::Horizontal, ColumnCharsRole);
    // The digit 0 stands in for every character, so a count of 11 gives the width of eleven zeros
    // plus CellMargin.
    if (chars.isValid())
        width = std::max(width, fontMetrics().horizontalAdvance(QString(chars.toInt(), u'0')) + CellMargin);
    else // a model that cannot say: the rows it holds now
        width = std::max(width, sizeHintForColumn(column));
    return width;
}

void Grid::fitColumns()
{
    m_fitted.clear();
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        m_fitted << fittedWidthOf(c);
        setColumnWidth(c, m_fitted.constLast());
    }
    // Tells the surrounding layout that the size hint has changed.
    updateGeometry();
}

void Grid::setVisibleRows(int rows)
{
    m_visibleRows = std::max(1, rows);
    updateGeometry();
}

// Adds up m_fitted, not the present column widths: the last column is stretched to the window and
// would make the hint grow with it.
int Grid::fittedWidth() const
{
    int width = 0;
    for (int w : m_fitted)
        width += w;
    return width;
}

QSize Grid::sizeHint() const
{
    const int frame = 2 * frameWidth();
    const int rowsHeader = verticalHeader()->isVisible() ? verticalHeader()->sizeHint().width() : 0;
    // Room for both scroll bars is always included, so one that appears does not cover a column or
    // a row.
    const int scroll = verticalScrollBar()->sizeHint().width();
    const int width = frame + rowsHeader + fittedWidth() + scroll;
    const int height = frame + horizontalHeader()->sizeHint().height()
                       + m_visibleRows * verticalHeader()->defaultSectionSize()
                       + horizontalScrollBar()->sizeHint().height();
    return {std::max(width, 120), height};
}

QSize Grid::minimumSizeHint() const
{
    // The window may be made smaller than the columns; the grid then scrolls.
    return {120, horizontalHeader()->sizeHint().height() + 3 * verticalHeader()->defaultSectionSize()};
}

} // namespace gk::app
