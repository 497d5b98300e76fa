/*
 * Exercises the posting check, the transfer between accounts and the recomputing of totals on the
 * demo company. Where a test needs a fault, it writes one into the ledger through its own
 * workspace and closes that before the tool starts. Answers are queued before the click that asks
 * for them, since the prompt is answered during the click. Results are read from the recorded
 * prompts, from the ledger through a fresh workspace, or from the main window's list of child
 * windows.
 */
#include "DemoSession.h"
#include "app/posting/PostingTools.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "schema/Files.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;

namespace {

struct Demo : test::DemoSession {
    std::int64_t linesOn(const QString& account)
    {
        // Opened anew on each call, so counts taken before and after a transfer both come from the
        // ledger as stored.
        auto ws = app::ledgerWorkspace(*window, "test");
        engine::Cursor lines(*ws, "GK", "PROMGK");
        lines.setFilter({"sif_kon = ?", {engine::Value(engine::fitText(account, 10))}});
        return lines.count();
    }
};

} // namespace

class PostingToolsTest : public QObject {
    Q_OBJECT
private slots:
    void checkReportsEachErrorWithItsTitle()
    {
        Demo d;
        {
            // The inner block ends this workspace before the check form reads the ledger.
            auto ws = app::ledgerWorkspace(*d.window, "setup");
            engine::Cursor lines(*ws, "GK", "PROMGK");
            QVERIFY(lines.first());
            lines.setValue("debet", engine::Decimal(1, 2)); // document 1 no longer balances
        }
        app::Orpreveri form(*d.window);
        test::clickButton(form.checkButton());
        // The amount was changed around the posting tools, so its account's kept turnover differs too.
        QCOMPARE(d.prompter.shown.size(), 2);
        for (const auto& shown : d.prompter.shown) {
            QCOMPARE(shown.title, QString("Napaka "));
            QCOMPARE(shown.icon, app::Icon::None);
        }
        // The number is shown at its full width of ten, so "1" is followed by nine spaces.
        QCOMPARE(d.prompter.shown[0].text, QString("Napaka pri 1         "));
        QCOMPARE(d.prompter.shown[1].text, QString("Promet konta 1100 se ne ujema s knjižbami; popravi ga Sumiranje."));
    }

    void transferAsksAndMovesOnYesOnly()
    {
        Demo d;
        const std::int64_t before = d.linesOn("2200");
        // With no lines on the account at the start, the comparisons below would prove nothing.
        QVERIFY(before > 0);
        app::OrprenosKonto form(*d.window);
        QPushButton* zamenjaj = nullptr;
        // The button is looked up by its caption; should the caption change, the check after the
        // loop stops the test before a null pointer is clicked.
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == u"Zamenjaj")
                zamenjaj = b;
        QVERIFY(zamenjaj);
        test::typeAndTab(form.fromField(), "2200");
        test::clickButton(zamenjaj); // the new account is missing
        QCOMPARE(d.prompter.shown.last().text, QString("Šifra konta je obvezen podatek"));
        QCOMPARE(d.prompter.shown.last().title, QString("Pozor "));
        test::typeAndTab(form.toField(), "2210");
        d.prompter.answers.enqueue(false);
        test::clickButton(zamenjaj);
        QCOMPARE(d.prompter.shown.last().text, QString("Ali res želiš zamenjati konto z novim kontom?"));
        QCOMPARE(d.prompter.shown.last().icon, app::Icon::Stop);
        // The question must not propose Yes, because the answer moves all lines of the account.
        QVERIFY(!d.prompter.shown.last().defaultYes);
        QCOMPARE(d.linesOn("2200"), before);
        d.prompter.answers.enqueue(true);
        test::clickButton(zamenjaj);
        QCOMPARE(d.linesOn("2200"), 0);
        // Holds as long as the demo company has no lines of its own on 2210; any there would be
        // added to the count.
        QCOMPARE(d.linesOn("2210"), before);
    }

    // A tool that ends by itself closes the child window that holds it, not only its contents.
    void openedInTheMainWindowTheirChildWindowsGoWhenDone()
    {
        Demo d;
        app::FormRegistry registry;
        app::registerForms(registry);
        auto* check = qobject_cast<app::Orpreveri*>(registry.open("ORPREVERI", *d.window));
        QVERIFY(check);
        QCOMPARE(d.window->workspace()->subWindowList().size(), 1);
        test::clickButton(check->checkButton());
        // Qt deletes such a window later, from the event loop, which does not run here; the
        // pending deletions are therefore carried out by hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(d.window->workspace()->subWindowList().size(), 0);

        auto* transfer = qobject_cast<app::OrprenosKonto*>(registry.open("ORPRENOS_KONTO", *d.window));
        QVERIFY(transfer);
        // What the user types first goes into the first field, not into the form's frame.
        d.window->show();
        d.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
        // The focus may be on the field or on a widget inside it, and it may arrive a little after
        // the window becomes active.
        QTRY_VERIFY(transfer->fromField()->isAncestorOf(QApplication::focusWidget())
                    || QApplication::focusWidget() == transfer->fromField());
        test::typeAndTab(transfer->fromField(), "2200");
        test::typeAndTab(transfer->toField(), "2210");
        // Answering No ends the tool as well, so its child window has to go although nothing was
        // moved.
        d.prompter.answers.enqueue(false);
        for (QPushButton* b : transfer->findChildren<QPushButton*>())
            if (b->text() == u"Zamenjaj")
                test::clickButton(b);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(d.window->workspace()->subWindowList().size(), 0);
    }

    void totalsRecomputedWhenShown()
    {
        Demo d;
        {
            auto ws = app::ledgerWorkspace(*d.window, "setup");
            engine::Cursor prom(*ws, "GK", "PROM");
            // Spoils the kept debit total with 0,01, so the comparison at the end can hold only if
            // the tool really wrote a new sum.
            prom.setValue("salddebet", engine::Decimal(1, 2));
        }
        // Shown as the menu shows it: it sums at once and closes.
        app::Orsumi sumiranje(*d.window);
        sumiranje.show();
        // The summing starts from being shown, without a click, so the test waits for the form to
        // disappear before it reads the totals.
        QTRY_VERIFY(!sumiranje.isVisible());
        auto ws = app::ledgerWorkspace(*d.window, "check");
        engine::Cursor prom(*ws, "GK", "PROM");
        engine::Cursor lines(*ws, "GK", "PROMGK");
        // The kept totals in PROM must equal the sums over the lines in PROMGK, for debit and
        // credit alike.
        QCOMPARE(prom.number("salddebet"), lines.sum("debet"));
        QCOMPARE(prom.number("saldkredit"), lines.sum("kredit"));
    }
};

GK_FORM_TEST_MAIN(PostingToolsTest)
#include "PostingTools_test.moc"
