#pragma once

#include <QDialog>
#include <cstdint>

class QDoubleSpinBox;
class QPushButton;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class Prompter;

// Where a go-to number leads. A number at or past the table's row count (rows marked deleted
// included) goes to the last row in the current order; a smaller one to that record number in
// storage order. A record that is marked deleted or hidden by the cursor's filter cannot be
// shown: the cursor stays where it was.
enum class GotoOutcome { Moved, NotShown };
GotoOutcome goToRecordNumber(engine::Cursor& cursor, std::int64_t number);

// The go-to dialog `MPGOTO`: modal, on top, close button only. "Skoči" moves the calling
// form's cursor and closes; "Prekini" closes without moving.
class Mpgoto : public QDialog {
    Q_OBJECT
public:
    static constexpr double MaxNumber = 9999999999.0; // ten digits

    Mpgoto(engine::Cursor& cursor, Prompter& prompter, QWidget* parent = nullptr);

    std::int64_t number() const;
    void setNumber(std::int64_t number);
    QDoubleSpinBox* numberField() const { return m_number; }
    QPushButton* skoci() const { return m_skoci; }
    QPushButton* prekini() const { return m_prekini; }

    // "Skoči".
    void jump();

private:
    engine::Cursor& m_cursor;
    Prompter& m_prompter;
    QDoubleSpinBox* m_number;
    QPushButton* m_skoci;
    QPushButton* m_prekini;
};

} // namespace gk::app
