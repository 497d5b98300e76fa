#pragma once

#include "app/lookups/SearchSpec.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;

namespace gk::app {

class SearchListModel;

// The list container of a search dialog (`isci_kongrid`, `isci_ppgrid`, `isci_argrid`): a
// search box over a read-only list of the code list and an add button. Typing moves the list
// to the first row whose key in the current order begins with the text, else to the first
// that sorts after it; a header (or its key) switches the order. Enter in the list or a
// double click chooses the current row.
class SearchGrid : public QWidget {
    Q_OBJECT
public:
    SearchGrid(engine::Cursor& cursor, const SearchSpec& searchSpec, QWidget* parent = nullptr);

    QLineEdit* searchBox() const { return m_searchBox; }
    QTableView* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    SearchListModel* model() const { return m_model; }

    // The incremental search, as typing the text into the search box runs it.
    void search(const QString& text);
    // A header click: the order of that column, the cursor back in the search box.
    void clickHeader(const QString& header);
    QString statusText() const;
    // The code of the current row; empty when the list is past its last row.
    QString currentCode() const;
    int currentRow() const;

signals:
    void chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortBy(const SearchOrder& order);
    void showRow(int row);
    void fetchAboveWhenAtTop(int value);

    engine::Cursor& m_cursor;
    const SearchSpec& m_spec;
    QLineEdit* m_searchBox;
    QTableView* m_list;
    QPushButton* m_add;
    SearchListModel* m_model;
    bool m_positioning = false;
};

} // namespace gk::app
