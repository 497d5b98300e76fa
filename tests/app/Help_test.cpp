/*
 * Checks that F1 opens the help at the section of the window in use, that the help text has a
 * section for the registered forms and the windows listed with them, and that the command window
 * prints its own help. The helpers press F1 where the focus is, search the top-level windows for a
 * visible viewer and read the anchors on its top line. Because the viewer is found by searching,
 * it is closed after each test, or the next one could pick up a viewer left open.
 */
#include "PostingInput.h"
#include "ScriptedPrompter.h"
#include "UserInput.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/posting/Prom.h"
#include "app/posting/Promvnos.h"
#include "app/shell/CommandPrompt.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace gk;

namespace {

const QString ShippedHelp = QStringLiteral(":/help/GK.html");

app::HelpViewer* openViewer()
{
    // A closed viewer may still exist as a hidden window, so only a visible one counts as opened.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<app::HelpViewer*>(w); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}

// The anchors of the block shown on the viewer's top line: the section the reader sees.
QStringList anchorsOnTop(app::HelpViewer& viewer)
{
    // Pending layout and scrolling must be done first, or the top line read would be the one from
    // before the jump.
    QCoreApplication::processEvents();
    const QTextBlock block = viewer.cursorForPosition(QPoint(4, 4)).block();
    // An anchor name can sit on the block's own character format or on a piece of text within it,
    // so both are gathered; a name found in both places is then reduced to one.
    QStringList names = block.charFormat().anchorNames();
    for (auto it = block.begin(); !it.atEnd(); ++it)
        names += it.fragment().charFormat().anchorNames();
    names.removeDuplicates();
    return names;
}

// F1 pressed where the focus is; the viewer it opened, or null.
app::HelpViewer* pressF1()
{
    QWidget* target = QApplication::focusWidget();
    // Without a focused widget the key goes to the active window, so a caller must have made some
    // window active.
    QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key_F1);
    return openViewer();
}

void closeViewer()
{
    if (app::HelpViewer* viewer = openViewer())
        viewer->close();
    QCoreApplication::processEvents();
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Q_INIT_RESOURCE registers the resources even when they come from a static library, from
    // which the linker could otherwise drop them.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void cleanup() { closeViewer(); }

    // Every form the menu and DO FORM open, and the windows they open in turn, has a section
    // under its object name, which is what F1 looks for.
    void everyFormHasItsSection()
    {
        test::DemoSession demo(5);
        app::FormRegistry forms;
        app::registerForms(forms);
        const QSet<QString> anchors = app::HelpViewer::anchorsOf(ShippedHelp);
        QStringList missing;
        for (const QString& name : forms.names()) {
            QWidget* form = forms.create(name, *demo.window);
            QVERIFY2(form, qPrintable(name));
            // The note gives the registered name and the object name. Two equal halves mean the
            // section is lacking, different ones that F1 would look under another name.
            if (form->objectName() != name || !anchors.contains(name))
                missing << name + u'/' + form->objectName();
            delete form;
        }
        // These names are only looked up among the anchors; the windows themselves are not created
        // here.
        const QStringList windows{"PROMVNOS",        "ISCI_KON",         "ISCI_PP",  "MPGOTO",
                                  "LOGIN",           "ReportPreview",    "ReportDesigner",
                                  "SPREMENI_STRUKTURO", "SPREMENI_TABELO", "NOVA_NAMESTITEV"};
        for (const QString& name : windows)
            if (!anchors.contains(name))
                missing << name;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
    }

    void f1InTheJournalFormShowsItsSection()
    {
        test::PromSession s;
        test::clickInto(s.form->documentField());
        app::HelpViewer* viewer = pressF1();
        QVERIFY(viewer);
        // A position above zero shows that the viewer really jumped, since it would otherwise
        // stand at the start.
        QVERIFY(viewer->verticalScrollBar()->value() > 0);
        QCOMPARE(anchorsOnTop(*viewer), QStringList{"PROM"});

        // The menu's help, and F1 where no form is, open at the start.
        s.window->showHelp();
        // The pointer is the viewer F1 opened, so this also requires showHelp to scroll that same
        // window back.
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);
    }

    // The entry dialog runs modal: F1 reaches it all the same, and the help opens over it,
    // where the bookkeeper can scroll it while the dialog waits.
    void f1InTheEntryDialogShowsItsSection()
    {
        test::PromSession s;
        test::startDocument(*s.window, *s.form, "6", "14.04.2026", "04");
        // Filled inside the runner and compared after it: a failing QCOMPARE in the lambda would
        // leave only the lambda, and skip the reject() that ends the dialog.
        QStringList shown;
        bool usable = false;
        s.form->setEntryRunner([&](app::Promvnos& d) {
            // Modality takes effect when a window is shown, so it has to be set before show().
            d.setWindowModality(Qt::ApplicationModal);
            d.show();
            test::clickInto(d.tekstField());
            if (app::HelpViewer* viewer = pressF1()) {
                shown = anchorsOnTop(*viewer);
                // A window of the modal dialog's own is not blocked by it.
                usable = QApplication::activeModalWidget() == &d && viewer->parentWidget() == &d;
            }
            d.reject();
        });
        test::clickButton(s.form->dodajButton());
        QCOMPARE(shown, QStringList{"PROMVNOS"});
        QVERIFY(usable);
    }

    void f1InTheAccountSearchShowsItsSection()
    {
        test::PromSession s;
        test::startDocument(*s.window, *s.form, "6", "14.04.2026", "04");
        QStringList shown;
        s.form->setEntryRunner([&](app::Promvnos& d) {
            d.show();
            // This runner is nested: it runs during the click on the search button, while the
            // entry runner is still at work. It closes the search before the entry dialog is
            // rejected.
            d.kontoLookup()->setSearchRunner([&](app::SearchDialog& search) {
                search.show();
                test::activate(&search);
                if (app::HelpViewer* viewer = pressF1())
                    shown = anchorsOnTop(*viewer);
                search.close();
            });
            test::clickButton(d.kontoLookup()->searchButton());
            d.reject();
        });
        test::clickButton(s.form->dodajButton());
        QCOMPARE(shown, QStringList{"ISCI_KON"});
    }

    void f1WithNoFormOpensTheStart()
    {
        test::DemoSession demo;
        demo.window->show();
        test::activate(demo.window.get());
        app::HelpViewer* viewer = pressF1();
        QVERIFY(viewer);
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);
    }

    void helpInTheCommandWindowSaysWhatItTakes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("help") << "help";
        QTest::newRow("pomoč") << "pomoč";
        QTest::newRow("?") << "?";
        // Blanks around the word and capitals must make no difference to the command.
        QTest::newRow("HELP in capitals") << " HELP ";
    }
    void helpInTheCommandWindowSaysWhatItTakes()
    {
        QFETCH(QString, line);
        test::DemoSession demo(5);
        app::FormRegistry forms;
        app::registerForms(forms);
        QWidget* opened = forms.open("COMMAND_PROMPT", *demo.window);
        auto* prompt = qobject_cast<app::CommandPrompt*>(opened);
        QVERIFY(prompt);
        test::typeText(prompt->input(), line);
        test::pressEnter(prompt->input());
        const QString out = prompt->output()->toPlainText();
        QVERIFY2(out.contains("SQL (SELECT, INSERT, UPDATE, DELETE ...) nad odprtimi bazami: GK, SIFRANTI"),
                 qPrintable(out));
        // The expected list is built from the registry, so a newly registered form must appear in
        // the help without a change here.
        QVERIFY(out.contains("DO FORM ime  odpre formo: " + forms.names().join(", ")));
        QVERIFY(out.contains("(BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE) niso dovoljeni"));
        QVERIFY(out.contains("puščica gor in dol"));
        QVERIFY(demo.prompter.shown.isEmpty());
        // The history keeps the line exactly as typed, so " HELP " stays there with its blanks and
        // capitals.
        QCOMPARE(prompt->history().entries(), QStringList{line});
    }
};

GK_FORM_TEST_MAIN(HelpTest)
#include "Help_test.moc"
