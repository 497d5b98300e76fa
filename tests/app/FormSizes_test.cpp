// Every form the program registers opens, on a 1366×768 screen, showing all its fields and
// every column of its grids.

#include "DemoSession.h"
#include "UserInput.h"
#include "app/framework/Grid.h"
#include "app/shell/FormRegistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QtTest>

using namespace gk;

namespace {

// The main window's room on a 1366×768 screen, less the window manager's title and the menu
// bar, which the test's window has not.
constexpr int ScreenWidth = 1366;
constexpr int ScreenHeight = 768;
constexpr int TitleAndMenu = 48;

} // namespace

class FormSizesTest : public QObject {
    Q_OBJECT
private slots:
    void everyFormFitsAndShowsItsColumns_data()
    {
        QTest::addColumn<QString>("name");
        app::FormRegistry registry;
        app::registerForms(registry);
        for (const QString& name : registry.names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyFormFitsAndShowsItsColumns()
    {
        QFETCH(QString, name);
        test::DemoSession d(5);
        d.window->resize(ScreenWidth, ScreenHeight - TitleAndMenu);
        d.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.window.get()));
        app::FormRegistry registry;
        app::registerForms(registry);
        QWidget* form = registry.open(name, *d.window);
        QVERIFY2(form, qPrintable(d.prompter.texts().join(" / ")));
        QApplication::processEvents();
        QWidget* window = form;
        QSize room(ScreenWidth, ScreenHeight - TitleAndMenu);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
            window = sub;
            room = d.window->workspace()->viewport()->size();
        }
        // A form that opens maximised (the company settings) scrolls within the screen.
        const bool maximized = window->windowState() & Qt::WindowMaximized;
        QVERIFY2(maximized || (window->width() <= room.width() && window->height() <= room.height()),
                 qPrintable(QString("%1x%2 in %3x%4")
                                .arg(window->width())
                                .arg(window->height())
                                .arg(room.width())
                                .arg(room.height())));
        // What the form's layout asks for is what it got: no field squeezed.
        QVERIFY(window->width() >= window->minimumSizeHint().width());
        // Every page of the form in turn, as the user clicks through them.
        QList<QTabWidget*> pages = form->findChildren<QTabWidget*>();
        const int pageCount = pages.isEmpty() ? 1 : pages[0]->count();
        for (int page = 0; page < pageCount; ++page) {
            if (!pages.isEmpty()) {
                pages[0]->setCurrentIndex(page);
                QApplication::processEvents();
            }
            for (app::Grid* grid : form->findChildren<app::Grid*>()) {
                if (!grid->model() || !grid->isVisible())
                    continue;
                // More columns than a screen holds (the partners' overview has 21): the form then
                // takes the whole width, and only that grid scrolls sideways.
                const bool unavoidable = window->width() >= room.width();
                QVERIFY2(grid->fittedWidth() <= grid->viewport()->width() || unavoidable,
                     qPrintable(QString("%1: columns %2, room %3")
                                    .arg(grid->objectName())
                                    .arg(grid->fittedWidth())
                                    .arg(grid->viewport()->width())));
            }
        }
        window->close();
    }
};

GK_FORM_TEST_MAIN(FormSizesTest)
#include "FormSizes_test.moc"
