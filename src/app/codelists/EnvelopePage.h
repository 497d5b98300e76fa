#pragma once

#include <QWidget>

class QPushButton;
class QTableView;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class CursorTableModel;
class EnvelopeModel;
class Prompter;

// Page "Kuverte" of SIPART: every partner with the bank account and the envelope mark,
// both written at once. A click on the header "Šifra", "Naziv", "Naslov" or "Mesto" orders
// the partners so; a click on the captionless header of the bank account reverses every mark.
class EnvelopePage : public QWidget {
    Q_OBJECT
public:
    // `rows` is read by the grid in the order chosen; `writer` writes unbuffered.
    EnvelopePage(engine::Cursor& rows, engine::Cursor& writer, Prompter& prompter, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    EnvelopeModel* model() const { return m_model; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* printButton() const { return m_print; }

    void headerClicked(int section);
    void reverseMarks();
    void reload();
    // Marks are written at once; while the partner on "Vnos" is being edited they wait, so
    // that the two never write the same row against each other.
    void setFormEditing(bool editing);

private:
    engine::Cursor& m_rows;
    engine::Cursor& m_writer;
    Prompter& m_prompter;
    CursorTableModel* m_source = nullptr;
    EnvelopeModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace gk::app
