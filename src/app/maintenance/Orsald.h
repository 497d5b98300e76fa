#pragma once

#include <QWidget>
#include <memory>

class QPushButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class MainWindow;
class SafetyCopyBox;

// ORSALD, "Saldiranje": the transfer to a new period. The posting lines and open items are
// held exclusively from the moment the form opens, so it does not open while anyone has them.
class Orsald : public QWidget {
    Q_OBJECT
public:
    explicit Orsald(MainWindow& main);
    ~Orsald() override;

    QPushButton* saldiranjeButton() const { return m_button; }
    SafetyCopyBox* safetyCopy() const { return m_copy; }

protected:
    // A closed form lets go of the tables at once, whoever keeps the widget.
    void closeEvent(QCloseEvent* event) override;

private:
    void saldiranje();

    MainWindow& m_main;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_promgk;
    std::unique_ptr<engine::Cursor> m_promsa;
    QPushButton* m_button = nullptr;
    SafetyCopyBox* m_copy = nullptr;
};

} // namespace gk::app
