#pragma once

#include "app/framework/CursorTableModel.h"
#include "app/framework/Mkfform.h"

#include <QDialog>
#include <functional>

class QTableView;

namespace gk::app {

class TransferDialog;

// The two transfer lists (PROMSAZA, PROMSTMZA): a read-only grid of lines; a double click on
// the named column opens the entry dialog on that line inside a transaction, which is kept
// only when the dialog ends with "Zapiši". The grid is read again either way.
class LineTransferForm : public Mkfform {
    Q_OBJECT
public:
    // How the entry dialog runs: exec() unless told otherwise (tests show it and type).
    using EntryRunner = std::function<void(QDialog&)>;
    void setEntryRunner(EntryRunner runner) { m_entryRunner = std::move(runner); }

    QTableView* linesGrid() const { return m_grid; }
    // A review of lines: nothing to add, edit, delete or print here.
    void deleteRecord() override {}
    // After navigation: the grid's current row follows the navigated line.
    void refresh() override;

protected:
    LineTransferForm(MainWindow& main, const QString& name, const QString& table, int editColumn);
    // Builds the grid over `m_lines` with these columns; the derived form calls it once.
    void buildGrid(const QList<GridColumn>& columns);
    // The dialog on m_editor's row; `shrani` is its flag.
    virtual std::unique_ptr<TransferDialog> makeDialog(bool& shrani) = 0;

    engine::Cursor* m_lines = nullptr;  // the grid's
    engine::Cursor* m_nav = nullptr;    // the navigated one, in the grid's order and filter
    engine::Cursor* m_editor = nullptr; // the line the dialog changes, row-buffered
    engine::Cursor* m_kopl = nullptr;
    engine::Cursor* m_stm = nullptr;

private:
    void edit(const QModelIndex& index);

    int m_editColumn;
    CursorTableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    EntryRunner m_entryRunner;
};

// PROMSAZA: every open item of PROMSA in sequence order; the dialog PROMSAVNOS opens from
// the "Šifra PP" column.
class Promsaza : public LineTransferForm {
    Q_OBJECT
public:
    explicit Promsaza(MainWindow& main);

protected:
    std::unique_ptr<TransferDialog> makeDialog(bool& shrani) override;

private:
    engine::Cursor* m_part = nullptr;
};

// PROMSTMZA: the posting lines of PROMGK on cost-centre accounts, in stored order; the dialog
// PROMSTMVNOS opens from the "SM" column.
class Promstmza : public LineTransferForm {
    Q_OBJECT
public:
    explicit Promstmza(MainWindow& main);

protected:
    std::unique_ptr<TransferDialog> makeDialog(bool& shrani) override;
};

} // namespace gk::app
