#pragma once

#include <QList>
#include <QTableView>

namespace gk::engine {
struct FieldDef;
}

namespace gk::app {

// Header data of this role tells a grid how many characters a column's values take at most,
// so that it sizes the column by what the field can hold rather than by the rows loaded yet.
inline constexpr int ColumnCharsRole = Qt::UserRole + 40;

// The characters the widest shown value of a field takes (amounts with their separators,
// dates in the short format), capped so that one long text does not push the rest away.
int displayChars(const engine::FieldDef& field);

// A grid of the forms: each column as wide as the wider of its heading and its values, the
// last column taking whatever room the window gives beyond that, and a size hint that shows
// every column, so a window laid out around it opens showing all of them.
class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Sizes the columns again (setModel does it; call after the headings change).
    void fitColumns();
    // The rows the size hint makes room for.
    void setVisibleRows(int rows);
    // The width all columns take at their fitted sizes.
    int fittedWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int fittedWidthOf(int column) const;

    QList<int> m_fitted;
    int m_visibleRows = 8;
};

} // namespace gk::app
