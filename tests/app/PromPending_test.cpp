#include "DemoSession.h"
#include "PostingInput.h"
#include "UserInput.h"
#include "app/framework/Mpgoto.h"
#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QAbstractItemModel>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTableView>
#include <QtTest>

using namespace gk;
using test::TypedLine;

namespace {

struct Demo : test::PromSession {
    std::int64_t stored(const QString& table, const QString& document = {})
    {
        auto ws = app::ledgerWorkspace(*window, "other");
        engine::Cursor c(*ws, "GK", table);
        if (!document.isNull())
            c.setFilter({"sif_nal = ?", {engine::Value(engine::fitText(document, 10))}});
        return c.count();
    }
};

// "Skoči na zapis" from the toolbar, the line's number typed into the go-to dialog.
void gotoLine(Demo& d, int number)
{
    d.form->setGotoRunner([number](app::Mpgoto& g) {
        g.show();
        test::clickInto(g.numberField());
        QTest::keyClick(g.numberField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(g.numberField(), QString::number(number));
        test::clickButton(g.skoci());
    });
    test::clickToolbar(*d.window, app::NavButton::Goto);
}

} // namespace

class PromPendingTest : public QObject {
    Q_OBJECT
private slots:
    // An unbalanced line in document 7, then the number changed to 8 and balanced there: the
    // save refuses, naming 7, and stores nothing.
    void saveRefusesAnUnbalancedDocumentThatIsNotShown()
    {
        Demo d;
        test::startDocument(*d.window, *d.form, "7", "2024-03-05", "03");
        test::addLine(*d.form, {"1000", "150", {}, {}, {}});
        test::typeAndTab(d.form->documentField(), "8");
        test::addLine(*d.form, {"1000", "40", {}, {}, {}});
        test::addLine(*d.form, {"9000", {}, "40", {}, {}});
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 150,00 (nalog 7)"});
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka"));
        QVERIFY(d.form->isEditing());
        QCOMPARE(d.stored("PROMGK"), 12);
        // The shown document unbalanced is named as the system words it, and first.
        test::addLine(*d.form, {"1000", "5", {}, {}, {}});
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 5,00"});
        // Both balanced: both stored.
        test::addLine(*d.form, {"9000", {}, "5", {}, {}});
        test::typeAndTab(d.form->documentField(), "7");
        test::addLine(*d.form, {"9000", {}, "150", {}, {}});
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{});
        QCOMPARE(d.stored("PROMGK", "7"), 2);
        QCOMPARE(d.stored("PROMGK", "8"), 4);
    }

    // Deleting a posting line that produced an open item takes the item with it: stored
    // together by save, kept together by undo, and the posting check finds nothing after.
    void deletedLineTakesItsOpenItem()
    {
        for (const bool store : {true, false}) {
            Demo d;
            test::startDocument(*d.window, *d.form, "7", "2024-03-05", "03");
            // Two equal open-item lines and their counter-lines: the second pair is deleted.
            test::addLine(*d.form, {"1200", "100", {}, "1", "815"});
            test::addLine(*d.form, {"1200", "100", {}, "1", "815"});
            test::addLine(*d.form, {"9000", {}, "100", {}, {}});
            test::addLine(*d.form, {"9000", {}, "100", {}, {}});
            QCOMPARE(d.form->openItemsGrid()->model()->rowCount(), 2);
            test::clickToolbar(*d.window, app::NavButton::Save);
            QCOMPARE(d.stored("PROMSA", "7"), 2);
            // Browsing: the second line, reached by go-to, is deleted (level 3).
            gotoLine(d, 14);
            QCOMPARE(d.form->lines().number("zap_st").units(), 14);
            d.prompter.answers.enqueue(true);
            test::clickToolbar(*d.window, app::NavButton::Delete);
            QCOMPARE(d.form->openItemsGrid()->model()->rowCount(), 1);
            QCOMPARE(d.stored("PROMSA", "7"), 2); // pending until save
            gotoLine(d, 16);
            d.prompter.answers.enqueue(true);
            test::clickToolbar(*d.window, app::NavButton::Delete);
            QCOMPARE(d.form->openItemsGrid()->model()->rowCount(), 1);
            if (store) {
                test::clickToolbar(*d.window, app::NavButton::New);
                d.prompter.shown.clear();
                test::clickToolbar(*d.window, app::NavButton::Save);
                QCOMPARE(d.prompter.texts(), QStringList{});
            } else {
                test::clickToolbar(*d.window, app::NavButton::Undo);
            }
            QCOMPARE(d.stored("PROMGK", "7"), store ? 2 : 4);
            QCOMPARE(d.stored("PROMSA", "7"), store ? 1 : 2);
            auto ws = app::ledgerWorkspace(*d.window, "check");
            engine::Cursor items(*ws, "GK", "PROMSA");
            items.setFilter({"sif_nal = ?", {engine::Value(engine::fitText("7", 10))}});
            QCOMPARE(items.number("zap_st").units(), 4); // the first item stays
            QStringList messages;
            domain::checkPostings(*ws, [&](const QString& m) {
                messages << m;
                return true;
            });
            QCOMPARE(messages, QStringList{});
        }
    }

    // Lines entered while another window of the program holds the ledger's write lock: they
    // wait in the buffers, which need no lock; the save says why it failed, rolls back what
    // it wrote and keeps the lines pending; once the lock is let go it stores them.
    void failedWriteKeepsThePendingLines()
    {
        Demo d;
        test::startDocument(*d.window, *d.form, "7", "2024-03-05", "03");
        auto holder = app::ledgerWorkspace(*d.window, "holder");
        holder->begin();
        engine::Cursor prom(*holder, "GK", "PROM");
        prom.setValue("sif_ob", engine::Value("12")); // the write lock is held from here
        test::addLine(*d.form, {"1000", "100", {}, {}, {}});
        test::addLine(*d.form, {"9000", {}, "100", {}, {}});
        QCOMPARE(d.form->linesGrid()->model()->rowCount(), 2);
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.shown.size(), 1);
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka"));
        QVERIFY2(d.prompter.shown[0].text.startsWith("Tabelo je zaklenilo drugo okno tega programa"),
                 qPrintable(d.prompter.shown[0].text));
        QVERIFY(d.prompter.shown[0].text.contains("Dejanje ni izvedeno"));
        QVERIFY(d.form->isEditing());
        QCOMPARE(d.form->linesGrid()->model()->rowCount(), 2);
        QCOMPARE(d.form->documentDebit()->text(), QString("100,00"));
        QCOMPARE(d.form->turnoverDebit()->text(), QString("12.550,00"));
        holder->rollback();
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{});
        QCOMPARE(d.stored("PROMGK", "7"), 2);
        auto ws = app::ledgerWorkspace(*d.window, "check");
        engine::Cursor turnover(*ws, "GK", "PROM");
        QCOMPARE(turnover.number("salddebet"), engine::Decimal(1245000 + 10000, 2));
        QCOMPARE(d.form->turnoverDebit()->text(), QString("12.550,00"));
    }

    // Ending the program with lines not yet saved asks about them after the shutdown
    // question: kept, they are stored; dropped, the totals go back to the stored lines; a
    // refused save keeps the program running.
    void quittingAsksAboutUnsavedLines()
    {
        struct Case {
            const char* name;
            QString credit; // of the counter-line
            bool keep;
            bool ends;
            QStringList texts;
            int stored;
        };
        const QList<Case> cases{
            {"kept", "100", true, true, {"Res želiš končati delo ?", "Shranim podatke ?"}, 2},
            {"dropped", "100", false, true, {"Res želiš končati delo ?", "Shranim podatke ?"}, 0},
            {"unbalanced", "60", true, false, {"Res želiš končati delo ?", "Shranim podatke ?", "Saldo naloga je 40,00"},
             0},
        };
        for (const Case& c : cases) {
            Demo d;
            test::startDocument(*d.window, *d.form, "7", "2024-03-05", "03");
            test::addLine(*d.form, {"1000", "100", {}, {}, {}});
            test::addLine(*d.form, {"9000", {}, c.credit, {}, {}});
            d.prompter.shown.clear();
            d.prompter.answers.enqueue(true);
            d.prompter.answers.enqueue(c.keep);
            const bool closed = d.window->close();
            QVERIFY2(closed == c.ends, c.name);
            QCOMPARE(d.prompter.texts(), c.texts);
            QCOMPARE(d.stored("PROMGK", "7"), c.stored);
            auto ws = app::ledgerWorkspace(*d.window, "check");
            engine::Cursor prom(*ws, "GK", "PROM");
            engine::Cursor lines(*ws, "GK", "PROMGK");
            if (c.ends)
                QCOMPARE(prom.number("salddebet"), lines.sum("debet"));
            else
                QVERIFY(d.form->isEditing());
        }
    }

    // The close box of a form still entering says why the form stays.
    void closingAFormInEntrySaysWhy()
    {
        Demo d;
        test::clickToolbar(*d.window, app::NavButton::New);
        d.prompter.shown.clear();
        QVERIFY(!d.form->parentWidget()->close());
        QCOMPARE(d.prompter.texts(), QStringList{"Vnos ni zaključen: shrani ali razveljavi vnos, nato zapri okno."});
        QVERIFY(d.form->isVisible());
    }

    // New document: the proposed number is selected, so typing replaces it.
    void newDocumentSelectsTheProposedNumber()
    {
        Demo d;
        test::typeAndTab(d.form->documentField(), "5");
        test::clickToolbar(*d.window, app::NavButton::New);
        QVERIFY(d.form->documentField()->hasFocus());
        QCOMPARE(d.form->documentField()->selectedText(), QString("5"));
        QTest::keyClicks(d.form->documentField(), "10");
        test::pressTab();
        QCOMPARE(d.form->documentField()->text(), QString("10"));
        QCOMPARE(d.form->linesGrid()->model()->rowCount(), 0);
    }
};

GK_FORM_TEST_MAIN(PromPendingTest)
#include "PromPending_test.moc"
