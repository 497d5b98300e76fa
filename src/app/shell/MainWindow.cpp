#include "app/shell/MainWindow.h"

#include <QMdiArea>

namespace gk::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_area(new QMdiArea(this))
{
    m_area->setBackground(QBrush(QColor(192, 192, 192)));
    setCentralWidget(m_area);
    setWindowTitle(QStringLiteral("Glavna knjiga"));
}

} // namespace gk::app
