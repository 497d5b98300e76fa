// "Spremeni leto" while a form is still editing: the form is named and nothing closes.

#include "CodeListFixture.h"
#include "MenuInput.h"
#include "app/shell/MainMenu.h"

#include <QMenuBar>

using namespace gk;
using app::NavButton;
using gk::test::CodeListFixture;

namespace {

// Looks one level below the menu bar's pads and returns null when no bar has the text. The
// ampersand marking the shortcut letter is taken out of a copy, so the action's own label is
// unchanged.
QAction* bar(QMenuBar* menuBar, const QString& text)
{
    for (QAction* pad : menuBar->actions())
        if (pad->menu())
            for (QAction* a : pad->menu()->actions())
                if (a->text().remove(u'&') == text)
                    return a;
    return nullptr;
}

} // namespace

class YearChangeTest : public QObject {
    Q_OBJECT
private slots:
    void aFormStillEditingIsNamedAndNothingCloses()
    {
        CodeListFixture fx;
        auto* menu = new app::MainMenu(fx.shell.main, fx.forms);
        // This form is open but not editing. With it the area holds two windows, and the count of
        // 2 at the end shows that the idle one was not closed either.
        QVERIFY(fx.open("SIVALU"));
        app::CodeListForm* stm = fx.open("SISTM");
        QVERIFY(stm);
        test::clickTool(fx, NavButton::New);
        QVERIFY(stm->isEditing());
        // Refreshed once editing has begun, so the bar is checked as it stands in that state:
        // still enabled.
        menu->refresh();
        QAction* spremeni = bar(menu->menuBar(), "Spremeni leto");
        QVERIFY(spremeni && spremeni->isEnabled());
        test::chooseFromMenu(menu->menuBar(), spremeni);
        QCOMPARE(fx.prompter().texts(),
                 QStringList{"Okno \"Šifrant stroškovnih mest\" je v urejanju. Shrani ali razveljavi vnos, nato "
                             "ponovi \"Spremeni leto\"."});
        QCOMPARE(fx.shell.main.workspace()->subWindowList().size(), 2);
        QVERIFY(stm->isEditing());
        QVERIFY(fx.shell.main.isVisible());
    }
};

GK_FORM_TEST_MAIN(YearChangeTest)
#include "YearChange_test.moc"
