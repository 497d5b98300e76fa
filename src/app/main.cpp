#include "app/shell/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(GK_VERSION));
    gk::app::MainWindow window;
    window.showMaximized();
    return app.exec();
}
