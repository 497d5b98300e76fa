#pragma once

#include <QMainWindow>

class QMdiArea;

namespace gk::app {

// The program's one main window: grey, maximised, holding every form as a child window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QMdiArea* workspace() const { return m_area; }

private:
    QMdiArea* m_area;
};

} // namespace gk::app
