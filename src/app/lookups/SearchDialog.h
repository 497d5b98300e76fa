#pragma once

#include "app/lookups/SearchSpec.h"

#include <QDialog>
#include <memory>

class QToolButton;

namespace gk::engine {
class Workspace;
}

namespace gk::app {

class SearchGrid;

// A search dialog `ISCI_KON`, `ISCI_PP` or `ISCI_AR`: modal, without a caption, centred over
// its parent, with a data workspace of its own so that its order does not disturb the calling
// form. It hands back the chosen code in `sifra`: blank (codeLength blanks) unless a row was
// chosen, so closing it with its close box empties the lookup field. Its keys (F5 ...) run the
// header clicks while it is open and go with it when it closes.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // `sto_up`: the user's level, which the add button's code-list form is gated by.
    SearchDialog(SearchSpec searchSpec, const QString& sifrantiPath, int sto_up, QWidget* parent = nullptr);
    ~SearchDialog() override;

    const SearchSpec& searchSpec() const { return m_spec; }
    SearchGrid* grid() const { return m_grid; }
    QToolButton* closeBox() const { return m_closeBox; }
    const QString& sifra() const { return m_sifra; }
    // The add button was pressed: the caller opens the code-list form once the dialog is gone.
    bool addRequested() const { return m_addRequested; }

    // Hands back the current row's code and closes; past the last row nothing is chosen.
    void choose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SearchSpec m_spec;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_cursor;
    SearchGrid* m_grid = nullptr;
    QToolButton* m_closeBox = nullptr;
    QString m_sifra;
    bool m_addRequested = false;
};

} // namespace gk::app
