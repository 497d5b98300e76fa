/*
 * Drives the PROM posting form as a user would, by toolbar, keys and the line entry dialog, and
 * checks it against what a second workspace on the same ledger reads. Demo builds the window and
 * menu; enter turns a typed line into a runner, and dodaj and protiknj install a runner and click
 * the button that opens the dialog. Accepted lines and deletions stay pending in the form until
 * Save, so on-screen totals and stored ones are compared separately. Messages collect in the
 * scripted prompter, whose answers are queued before the click that asks.
 */
#include "DemoSession.h"
#include "PostingInput.h"
#include "ScriptedPrompter.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/Mpgoto.h"
#include "app/framework/RecordPads.h"
#include "app/shell/MainMenu.h"
#include "app/lookups/LookupField.h"
#include "app/posting/Prom.h"
#include "domain/posting/Document.h"
#include "domain/posting/LedgerTools.h"
#include "app/posting/PostingTools.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "schema/Views.h"
#include "app/report/ReportPreview.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;
using gk::test::account;
using gk::test::partner;
using gk::test::type;
using engine::Decimal;
using engine::Value;

namespace {

// The demo company as a session: five balanced documents "1".."5" of twelve lines.
struct Demo : test::DemoSession {
    app::FormRegistry forms;
    // The menu bar with the record pads, whose keys (F3, F5-F9, CTRL+U) reach the active form.
    Demo()
    {
        // The forms are registered before the menu is built from the registry, and the pads are
        // then appended to that menu's own bar.
        app::registerForms(forms);
        auto* menu = new app::MainMenu(*window, forms);
        app::appendRecordPads(menu->menuBar(), *window);
    }
    // Hands out a bare pointer that no test here deletes; closingWithAPendingDeletionAsks closes
    // the form through its parent widget instead.
    app::Prom* open()
    {
        auto* form = new app::Prom(*window);
        form->open();
        return form;
    }
    // What another workstation reads.
    std::unique_ptr<engine::Workspace> other() { return app::ledgerWorkspace(*window, "other"); }
    // Counts through a fresh workspace, so lines still pending in the form are left out: with two
    // lines accepted but not saved the count of PROMGK is still 12.
    std::int64_t stored(const QString& table)
    {
        auto ws = other();
        engine::Cursor c(*ws, "GK", table);
        return c.count();
    }
    // The stored total from PROM's first record, not the one on screen. After an accepted debit of
    // 400,00 the form shows 12.850,00 while this still gives 12.450,00.
    Decimal turnover(const QString& field)
    {
        auto ws = other();
        engine::Cursor prom(*ws, "GK", "PROM");
        prom.first();
        return prom.number(field);
    }
    // The date and period of the document last on screen, which the form opens with.
    void rememberHeader()
    {
        auto ws = other();
        engine::Cursor prom(*ws, "GK", "PROM");
        QVERIFY(prom.first());
        prom.setValue("datum_nal", Value(QDate(2024, 3, 5)));
        prom.setValue("sif_ob", Value("03"));
    }
    // Must run before the form is opened if the test is to start from the changed flag. The order
    // is set before the seek, which then matches its single value against sif_kon.
    void setAccountFlag(const QString& account, const QString& flag, bool on)
    {
        auto ws = other();
        engine::Cursor kopl(*ws, "SIFRANTI", "KOPL");
        kopl.setOrder("sif_kon");
        QVERIFY(kopl.seek({Value(engine::fitText(account, 10))}));
        kopl.setValue(flag, Value(on));
    }
};




// A line as the user completes it in the entry dialog.
struct Entry {
    // A null string means "leave the field as the dialog proposed it", which is what {} gives; an
    // empty but non-null string would count as something to type. Arguments run account, debit,
    // credit, partner, linked document, so {"9000", {}, "850"} is a credit of 850.
    Entry(QString a, QString d, QString c, QString p = {}, QString l = {}, bool ok = true, QString contraAccount = {})
        : account(a), debit(d), credit(c), partner(p), linked(l), accept(ok), contra(contraAccount)
    {
    }
    QString account;
    QString debit;
    QString credit;
    QString partner;
    QString linked;
    // False ends the dialog with Escape after everything has been typed, so a cancelled entry
    // differs from an accepted one in its last step alone.
    bool accept = true;
    QString contra;
};

// The entry runner: the dialog shown, the line typed field by field and left by Tab, a cost
// centre chosen by keys where the account asks for one, then "Zapiši" clicked (or Escape).
app::Prom::EntryRunner enter(const Entry& e)
{
    // The entry is captured by value because the form keeps the runner after the temporary Entry
    // passed to enter is gone.
    return [e](app::Promvnos& d) {
        d.show();
        test::activate(&d);
        if (!e.account.isNull())
            account(d, e.account);
        // The contra account has three outcomes: the given one is typed, a proposed one is left
        // alone, and 9000 fills a field that is still empty. The second matters for counter-lines,
        // whose proposed contra account is what the test wants to see stored.
        if (!e.contra.isNull())
            type(d.protikontoField(), e.contra);
        else if (d.protikontoField()->text().isEmpty())
            type(d.protikontoField(), "9000");
        // The text is typed in either case: a proposal is entered again unchanged, an empty field
        // gets TEKST.
        type(d.tekstField(), d.tekstField()->text().isEmpty() ? "TEKST" : d.tekstField()->text());
        if (!e.debit.isNull())
            type(d.debetField(), e.debit);
        if (!e.credit.isNull())
            type(d.kreditField(), e.credit);
        if (!e.partner.isNull())
            partner(d, e.partner);
        if (!e.linked.isNull())
            type(d.linkedDocumentField(), e.linked);
        // Asked only now, after the account has been entered, since the account decides whether
        // the list is enabled. The second item is picked by typing its first two characters.
        if (d.costCentreEnabled())
            test::chooseByKeys(d.costCentreList(), d.costCentreList()->itemText(1).left(2));
        if (e.accept)
            test::clickButton(d.zapisiButton());
        else
            test::pressKey(&d, Qt::Key_Escape);
    };
}

void click(Demo& d, app::NavButton b)
{
    test::clickToolbar(*d.window, b);
}

// "Dodaj" or "Protiknj" clicked, the dialog it opens driven by `runner`.
void dodaj(app::Prom& form, app::Prom::EntryRunner runner)
{
    // The runner has to be in place before the click, because the click is what opens the dialog.
    // It stays installed afterwards, so each call sets its own.
    form.setEntryRunner(std::move(runner));
    test::clickButton(form.dodajButton());
}

void protiknj(app::Prom& form, app::Prom::EntryRunner runner)
{
    form.setEntryRunner(std::move(runner));
    test::clickButton(form.protiknjButton());
}

// A new document from the toolbar, its number, date and period typed.
void startDocument(Demo& d, app::Prom& form, const QString& number)
{
    // The date is typed as day.month.year: 5.3.2024 is 5 March 2024, the QDate(2024, 3, 5) the VAT
    // book test expects back.
    test::startDocument(*d.window, form, number, "5.3.2024", "03");
}

// "Skoči na zapis" from the toolbar, the line's number typed into the go-to dialog.
void gotoLine(Demo& d, app::Prom& form, int number)
{
    // Ctrl+A selects whatever the number field already holds, so the digits replace it instead of
    // being added to it. As with the entry dialog, the runner is set before the click that opens
    // the go-to dialog.
    form.setGotoRunner([number](app::Mpgoto& g) {
        g.show();
        test::clickInto(g.numberField());
        QTest::keyClick(g.numberField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(g.numberField(), QString::number(number));
        test::clickButton(g.skoci());
    });
    click(d, app::NavButton::Goto);
}

// A form just opened offers no "Briši"; the browsing state it returns to after F3 and
// CTRL+U offers it to a user of level 3.
void browse(Demo& d)
{
    click(d, app::NavButton::New);
    click(d, app::NavButton::Undo);
}

QString shownDocument(app::Prom& form)
{
    return form.documentField()->text().trimmed();
}

} // namespace

// Every test builds its own Demo, and the table-driven ones build one per case, so each starts
// again from twelve stored lines and a turnover of 12.450,00 on both sides.
class PromTest : public QObject {
    Q_OBJECT
private slots:
    // Debit 1000 against credit 850 leaves 150,00, which the refusal must name. The form stays in
    // editing with both lines kept, so one more credit of 150 is enough to make the same document
    // pass.
    void unbalancedDocumentIsRefusedWithTheDifference()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(d, *form, "6");
        dodaj(*form, enter({"1000", "1000", {}, {}, {}}));
        dodaj(*form, enter({"9000", {}, "850", {}, {}}));
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(100000, 2)));
        QCOMPARE(form->documentCredit()->text(), app::formatAmount(Decimal(85000, 2)));
        // Drops anything shown while the lines were entered, so the comparison below sees just the
        // messages of this save.
        d.prompter.shown.clear();
        click(d, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 150,00"});
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka"));
        QVERIFY(form->isEditing());
        // The two accepted lines are not in the table after the refusal: nothing of the document
        // is written until it balances.
        QCOMPARE(d.stored("PROMGK"), 12);
        // Balanced, it is written: lines numbered on from the whole table.
        dodaj(*form, enter({"9000", {}, "150", {}, {}}));
        click(d, app::NavButton::Save);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.stored("PROMGK"), 15);
        auto ws = d.other();
        engine::Cursor lines(*ws, "GK", "PROMGK");
        // The document number is fitted to ten characters before it is compared with sif_nal, as
        // the account is for its seek in setAccountFlag.
        lines.setFilter({"sif_nal = ?", {Value(engine::fitText("6", 10))}});
        QList<std::int64_t> numbers;
        for (bool more = lines.first(); more; more = lines.next()) {
            numbers << lines.number("zap_st").units();
            QCOMPARE(lines.text("sif_up").trimmed(), QString("ADM"));
        }
        // Twelve lines were stored before, so the three new ones are 13, 14 and 15; numbering does
        // not restart within a document.
        QCOMPARE(numbers, (QList<std::int64_t>{13, 14, 15}));
    }

    // Each case leaves one header field empty and tries the three ways on: Dodaj, Protiknj and
    // Save. They must give the same message, and neither button may open its dialog.
    void headerMustBeCompleteBeforeALine()
    {
        struct Case {
            QString number, date, period, message;
        };
        const QList<Case> cases{{"", "5.3.2024", "03", "Šifra naloga je obvezen podatek"},
                                {"7", "", "03", "Datum naloga je obvezen podatek"},
                                {"7", "5.3.2024", "", "Šifra obdobja je obvezen podatek"}};
        for (const Case& c : cases) {
            Demo d;
            app::Prom* form = d.open();
            click(d, app::NavButton::New);
            // A field left empty is only tabbed through.
            test::typeAndTab(form->documentField(), c.number);
            test::typeAndTab(form->dateField(), c.date);
            // The period is a list, so there is nothing to tab through as in the two fields above;
            // the empty case simply does not touch it.
            if (!c.period.isEmpty())
                test::chooseByKeys(form->periodList(), c.period);
            bool opened = false;
            // This runner types nothing. It only records that a dialog was opened, which is the
            // one way to tell a refusal before the dialog from one inside it.
            const auto runner = [&](app::Promvnos&) { opened = true; };
            d.prompter.shown.clear();
            dodaj(*form, runner);
            QVERIFY(!opened);
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
            d.prompter.shown.clear();
            protiknj(*form, runner);
            QVERIFY(!opened);
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
            d.prompter.shown.clear();
            // The save is refused too, and the form must still be editing so that the user can
            // fill in the missing field.
            click(d, app::NavButton::Save);
            QVERIFY(form->isEditing());
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
        }
    }

    void newLineProposesFromTheCurrentLineWithTheNextNumber()
    {
        Demo d;
        app::Prom* form = d.open();
        click(d, app::NavButton::Last); // document 5, its last line 1000 / 4100 credit 150.00
        QCOMPARE(shownDocument(*form), QString("5"));
        startDocument(d, *form, "6");
        QString account, contra, text, debit, credit;
        // The proposals are read before enter runs, since enter types over the fields and closes
        // the dialog. enter returns a runner, which is called here at once on the same dialog.
        dodaj(*form, [&](app::Promvnos& dlg) {
            account = dlg.kontoField()->text();
            contra = dlg.protikontoField()->text();
            text = dlg.tekstField()->text();
            debit = dlg.debetField()->text();
            credit = dlg.kreditField()->text();
            enter({"1000", "1", {}})(dlg);
        });
        QCOMPARE(account, QString("1000"));
        QCOMPARE(contra, QString("4100"));
        QCOMPARE(text, QString("GOTOVINSKO PLAČILO"));
        QCOMPARE(debit, QString()); // zero shows blank
        QCOMPARE(credit, QString());
        // The line stored in the grid has the next number of the whole table.
        QAbstractItemModel* grid = form->linesGrid()->model();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->index(0, 0).data().toString().trimmed(), QString("13"));
    }

    // The first line is 1200 against 9000, debit 100, partner 1. Its counter-line must be proposed
    // as 9000 against 1200 with credit 100, the amount having changed sides, while the text and
    // partner stay.
    void counterLineCrossesTheLineAndKeepsThePartner()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(d, *form, "6");
        dodaj(*form, enter({"1200", "100", {}, "1", "815"}));
        QCOMPARE(form->openItemsGrid()->model()->index(0, 3).data().toString().trimmed(), QString("1"));
        QString account, contra, text, partner, debit, credit;
        protiknj(*form, [&](app::Promvnos& dlg) {
            account = dlg.kontoField()->text();
            contra = dlg.protikontoField()->text();
            text = dlg.tekstField()->text();
            partner = dlg.partnerField()->text();
            debit = dlg.debetField()->text();
            credit = dlg.kreditField()->text();
            // An entry of nulls accepts the proposal as it stands: accounts, amounts and partner
            // are not typed, so the grid checks below test the proposed values.
            enter({{}, {}, {}})(dlg);
        });
        QCOMPARE(account, QString("9000"));
        QCOMPARE(contra, QString("1200"));
        QCOMPARE(text, QString("VPLAČILO OSNOVNEGA KAPITALA")); // proposed to the first line, kept
        QCOMPARE(partner, QString("1"));
        QCOMPARE(debit, QString());
        QCOMPARE(credit, QString("100,00"));
        QAbstractItemModel* grid = form->linesGrid()->model();
        // Row 1 is the counter-line. Columns follow the grid's headers: 0 the line number, 2 the
        // account, 5 the credit.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->index(1, 0).data().toString().trimmed(), QString("14"));
        QCOMPARE(grid->index(1, 2).data().toString().trimmed(), QString("9000"));
        QCOMPARE(grid->index(1, 5).data().toString(), app::formatAmount(Decimal(10000, 2)));
    }

    // What is handed over depends on the side, the account's flags and the button. A debit on 1200
    // through Dodaj yields both books without a document date when prenos_ireu is set; through
    // Protiknj it yields KNJIGAIR alone, but dated. A credit yields an empty list.
    void acceptedLinesAreHandedToTheVatBooks()
    {
        struct Case {
            const char* name;
            bool issuedEu;
            Entry entry;
            bool counter;
            QStringList forms;
            bool dated;
        };
        const QList<Case> cases{
            {"debit, both flags, Dodaj", true, Entry("1200", "240", {}, "1", "815"), false, {"KNJIGAIR", "KNJIGAIREU"},
             false},
            {"credit, prenos_ir only", false, Entry("1200", {}, "240", "1", "815"), false, {}, false},
            {"debit, both flags, Protiknj", true, Entry({}, {}, {}), true, {"KNJIGAIR"}, true},
        };
        for (const Case& c : cases) {
            Demo d;
            // Set before the form opens. Only prenos_ireu is varied between the cases; the
            // account's other flag stays as the demo data has it.
            d.setAccountFlag("1200", "prenos_ireu", c.issuedEu);
            app::Prom* form = d.open();
            startDocument(d, *form, "6");
            QList<QList<domain::VatBookEntry>> handed;
            // Each call is kept as a list of its own, so a call with an empty list can be told
            // from no call.
            form->setVatBookOpener([&](const QList<domain::VatBookEntry>& books) { handed << books; });
            if (c.counter) {
                // A credit line on the customer's counter-account, crossed into a debit on 1200.
                dodaj(*form, enter({"7600", {}, "240", {}, {}, true, "1200"}));
                // The first line was itself handed to the opener; clearing leaves just the
                // counter-line's call to be counted.
                handed.clear();
                // The user tabs past the proposed 1200, only the partner and invoice typed.
                protiknj(*form, enter({{}, {}, {}, "1", "815"}));
            } else {
                dodaj(*form, enter(c.entry));
            }
            // Exactly one call is required even in the credit case, where its list is empty. The
            // check must also stand before handed[0], which needs an element.
            QVERIFY2(handed.size() == 1, c.name);
            QStringList names;
            for (const domain::VatBookEntry& e : handed[0]) {
                names << e.form;
                QCOMPARE(e.invoice, 815);
                QCOMPARE(e.partnerName, QString("ALPINA TRGOVINA D.O.O."));
                QCOMPARE(e.vatNumber, QString("SI11111111"));
                QCOMPARE(e.amount, Decimal(24000, 2));
                QCOMPARE(e.period, QString("03"));
                QCOMPARE(e.documentDate, c.dated ? QDate(2024, 3, 5) : QDate());
            }
            // For the credit case the loop above runs zero times, so this comparison is what
            // proves that no book was proposed. The order of the names counts as well.
            QCOMPARE(names, c.forms);
        }
    }

    // Five documents take four steps from end to end; the fifth press in each direction tests that
    // the form stays on the last or first document instead of wrapping round or going blank.
    void navigationMovesByWholeDocumentsAndStopsAtBothEnds()
    {
        Demo d;
        app::Prom* form = d.open();
        click(d, app::NavButton::First);
        QCOMPARE(shownDocument(*form), QString("1"));
        // At the first document "Prejšnji zapis" is the pad's key F6; its button is off.
        test::pressKey(form, Qt::Key_F6);
        QCOMPARE(shownDocument(*form), QString("1"));
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            test::pressKey(form, Qt::Key_F7);
            seen << shownDocument(*form);
        }
        QCOMPARE(seen, (QStringList{"2", "3", "4", "5", "5"}));
        // Taken after the press that could not move, so the totals must still be those of document
        // 5, 150,00 on each side.
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(15000, 2)));
        QCOMPARE(form->documentCredit()->text(), app::formatAmount(Decimal(15000, 2)));
        seen.clear();
        for (int i = 0; i < 5; ++i) {
            test::pressKey(form, Qt::Key_F6);
            seen << shownDocument(*form);
        }
        QCOMPARE(seen, (QStringList{"4", "3", "2", "1", "1"}));
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(750000, 2)));
        click(d, app::NavButton::Last);
        QCOMPARE(shownDocument(*form), QString("5"));
        // Go-to makes a line current without changing the document shown.
        gotoLine(d, *form, 3);
        QCOMPARE(form->lines().recno(), 3);
        QCOMPARE(shownDocument(*form), QString("5"));
    }

    // Opens the form by its registered name rather than through Demo::open, then looks for it
    // among the window's subwindows. Exactly one must be there, and opening it must not have
    // prompted.
    void registryOpensTheFormInTheMainWindow()
    {
        Demo d;
        app::FormRegistry registry;
        app::registerForms(registry);
        QVERIFY(registry.open("PROM", *d.window));
        QList<app::Prom*> forms;
        for (QMdiSubWindow* sub : d.window->workspace()->subWindowList())
            if (auto* f = qobject_cast<app::Prom*>(sub->widget()))
                forms << f;
        QCOMPARE(forms.size(), 1);
        // isVisibleTo asks whether the form would show if the main window did, so the check does
        // not depend on the main window being on screen.
        QVERIFY(forms[0]->isVisibleTo(d.window.get()));
        QCOMPARE(d.prompter.shown.size(), 0);
    }

    void controlsFollowTheStateAndTheDocumentNumberIsAlwaysUsable()
    {
        Demo d;
        app::Prom* form = d.open();
        const QList<QWidget*> editingOnly{form->dateField(), form->periodList(), form->dodajButton(),
                                          form->protiknjButton()};
        // Run after each change of state, which is made once by toolbar buttons and once by the
        // keys F3 and CTRL+U. The document field is checked apart from the others because it must
        // be enabled in both states.
        const auto check = [&](bool editing) {
            QVERIFY(form->documentField()->isEnabled());
            for (QWidget* w : editingOnly)
                QCOMPARE(w->isEnabled(), editing);
            QCOMPARE(form->isEditing(), editing);
        };
        check(false);
        click(d, app::NavButton::New);
        check(true);
        click(d, app::NavButton::Undo);
        check(false);
        test::pressKey(form, Qt::Key_F3);
        check(true);
        test::pressKey(form, Qt::Key_U, Qt::ControlModifier);
        check(false);
        QCOMPARE(form->dodajButton()->toolTip(), QString("Dodaj vrstico"));
        QCOMPARE(form->protiknjButton()->toolTip(), QString("Dodaj vrstico"));
        QCOMPARE(form->dodajButton()->shortcut(), QKeySequence("Alt+D"));
        QCOMPARE(form->protiknjButton()->shortcut(), QKeySequence("Alt+P"));
    }

    void gridsShowTheDocumentWithZeroAmountsBlank()
    {
        Demo d;
        app::Prom* form = d.open();
        // Typing a number is enough to bring that document up; no editing is started and no
        // toolbar button is used.
        type(form->documentField(), "2");
        QAbstractItemModel* lines = form->linesGrid()->model();
        QAbstractItemModel* items = form->openItemsGrid()->model();
        QCOMPARE(lines->rowCount(), 3);
        QCOMPARE(items->rowCount(), 1);
        QStringList headers;
        for (int c = 0; c < lines->columnCount(); ++c)
            headers << lines->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Zap.št.", "Datum", "Konto", "Protikonto", "Debet", "Kredit", "Tekst"}));
        headers.clear();
        for (int c = 0; c < items->columnCount(); ++c)
            headers << items->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Zap.št.", "Datum", "Konto", "Šifra PP", "Debet", "Kredit", "Tekst"}));
        // Document 2 has debits first and its credit of 1.200,00 in row 2, so row 0 shows the
        // blank and row 2 the formatted amount in the same column.
        QCOMPARE(lines->index(0, 2).data().toString(), QString("4000"));
        QCOMPARE(lines->index(0, 5).data().toString(), QString()); // no credit: blank
        QCOMPARE(lines->index(2, 5).data().toString(), QString("1.200,00"));
        QCOMPARE(items->index(0, 3).data().toString().trimmed(), QString("3"));
        QCOMPARE(form->documentDebit()->text(), QString("1.200,00"));
        QCOMPARE(form->documentCredit()->text(), QString("1.200,00"));
        // The turnover covers the whole ledger, 12.450,00, while the document's own totals above
        // are 1.200,00.
        QCOMPARE(form->turnoverDebit()->text(), QString("12.450,00"));
    }

    void nalogShowsTheDocumentOfTheCurrentLine()
    {
        Demo d;
        app::Prom* form = d.open();
        click(d, app::NavButton::Last);
        gotoLine(d, *form, 3); // the first line of document 2
        QCOMPARE(shownDocument(*form), QString("5"));
        click(d, app::NavButton::Pregled);
        QCOMPARE(d.prompter.texts(), QStringList{});
        app::reports::ReportPreview* preview = nullptr;
        // The preview opens as another subwindow beside the form, so it is found by its type.
        for (QMdiSubWindow* sub : d.window->workspace()->subWindowList())
            if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget()))
                preview = p;
        QVERIFY(preview);
        const QString page = preview->currentPageText();
        QVERIFY2(page.contains("Nalog: 2"), qPrintable(page));
        QVERIFY(page.contains("MATERIAL PO RAČUNU 101"));
        QVERIFY(page.contains("RAČUN 101 KOVINAR"));
        // GOTOVINSKO comes from the text of document 5, the one on screen; finding it would mean
        // the wrong document, or more than one, was printed.
        QVERIFY(!page.contains("GOTOVINSKO"));
        QVERIFY(!page.contains("VPLAČILO"));
    }

    void withoutLinesNavigationShowsNothing()
    {
        Demo d;
        {
            auto ws = d.other();
            engine::Cursor lines(*ws, "GK", "PROMGK");
            // Goes back to the first row after every deletion and ends when first() finds none.
            // This happens before the form opens, so the form starts on an empty table.
            while (lines.first())
                lines.deleteRow();
        }
        app::Prom* form = d.open();
        // The pads' keys, which reach the form whether or not its buttons are on.
        for (const int key : {Qt::Key_F5, Qt::Key_F7, Qt::Key_F6, Qt::Key_F8}) {
            // With no line to move to, each key must leave the number empty and both totals at
            // zero, without a message.
            test::pressKey(form, key);
            QCOMPARE(shownDocument(*form), QString());
            QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(0, 2)));
            QCOMPARE(form->documentCredit()->text(), app::formatAmount(Decimal(0, 2)));
        }
        QVERIFY(d.prompter.shown.isEmpty());
    }

    // One credit line of 300 is accepted, then both buttons are tried with an entry that ends in
    // Escape. Totals, grids and the values proposed for the next counter-line must stay those of
    // the accepted line.
    void cancelledDialogLeavesEverythingAsItWas()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(d, *form, "6");
        dodaj(*form, enter({"2200", {}, "300", "3", "77"}));
        // Counted on screen at once, stored with the document.
        const Decimal credit = d.turnover("saldkredit");
        QCOMPARE(credit, Decimal(1245000, 2));
        const QString shownTotal = form->turnoverCredit()->text();
        // 12.450,00 plus the pending 300,00 makes 12.750,00 on screen, while the stored credit
        // checked above is still 12.450,00.
        QCOMPARE(shownTotal, app::formatAmount(Decimal(1245000 + 30000, 2)));
        // Everything typed, then Escape instead of "Zapiši".
        Entry cancelled{"1200", "500", {}, "1", "815"};
        cancelled.accept = false;
        dodaj(*form, enter(cancelled));
        protiknj(*form, enter(cancelled));
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(0, 2)));
        QCOMPARE(form->documentCredit()->text(), app::formatAmount(Decimal(30000, 2)));
        QCOMPARE(form->linesGrid()->model()->rowCount(), 1);
        QCOMPARE(form->openItemsGrid()->model()->rowCount(), 1);
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(d.turnover("saldkredit"), credit);
        QCOMPARE(form->turnoverCredit()->text(), shownTotal);
        // The next counter-line still proposes the partner and invoice of the stored line.
        QString partner, linked;
        // This runner only reads the proposal and returns without pressing a button. The cancelled
        // entries had typed partner 1 and document 815, so 3 here and 77 below show that neither
        // was left behind.
        protiknj(*form, [&](app::Promvnos& dlg) {
            partner = dlg.partnerField()->text();
            linked = dlg.linkedDocumentField()->text();
        });
        QCOMPARE(partner, QString("3"));
        QCOMPARE(form->workingRecord().number("veznidok"), Decimal(77, 0));
        engine::Cursor& items = form->openItems();
        std::int64_t pendingItems = 0;
        // The grid cannot tell a new row from a stored one, so the cursor's buffer is counted: one
        // new pending open item, that of the accepted line, and none from the cancelled dialogs.
        const auto buffer = items.snapshot();
        for (const auto& [recno, row] : buffer->pending)
            pendingItems += row.isNew() ? 1 : 0;
        QCOMPARE(pendingItems, 1);
    }

    // The debit of 400 was never added to the stored total, so undo has nothing to take back
    // there. On screen the total goes from 12.850,00 back to 12.450,00.
    void undoDropsTheLinesAndRecomputesTheTurnover()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(d, *form, "6");
        dodaj(*form, enter({"1000", "400", {}, {}, {}}));
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000 + 40000, 2)));
        click(d, app::NavButton::Undo);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000, 2)));
        QCOMPARE(d.stored("PROMGK"), 12);
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(0, 2)));
    }

    // Another station adds 50,00 to the stored debit while the form is editing. The form must add
    // to the present total and not write back the one it opened with: 12.450 + 50 + 100 gives
    // 12.600,00 debit, and the credit, which got no 50, is 12.550,00.
    void turnoverKeepsWhatAnotherStationAdded()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(d, *form, "6");
        {
            auto ws = d.other();
            domain::addToTurnover(*ws, Decimal(5000, 2), Decimal(0, 2));
        }
        dodaj(*form, enter({"1000", "100", {}, {}, {}}));
        dodaj(*form, enter({"9000", {}, "100", {}, {}}));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000 + 5000 + 10000, 2)));
        click(d, app::NavButton::Save);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000 + 5000 + 10000, 2));
        QCOMPARE(d.turnover("saldkredit"), Decimal(1245000 + 10000, 2));
    }

    // Removing one of document 1's two lines leaves 7500,00 without its other side. The new
    // document 6 has no lines, so the save is refused because of document 1, and the message names
    // that document, unlike the one for the document being entered.
    void deletedLineWaitsForSaveAndUnbalancesTheDocument()
    {
        Demo d;
        app::Prom* form = d.open();
        browse(d);
        click(d, app::NavButton::First);
        // The deletion asks for confirmation, so the answer is queued before the click.
        d.prompter.answers.enqueue(true);
        click(d, app::NavButton::Delete);
        QCOMPARE(d.stored("PROMGK"), 12);
        startDocument(d, *form, "6");
        d.prompter.shown.clear();
        click(d, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 7500,00 (nalog 1)"});
        QVERIFY(form->isEditing());
        // Undo also gives up the deletion, although it was made before F3 started the new
        // document.
        click(d, app::NavButton::Undo);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.stored("PROMGK"), 12);
    }

    // The answer to the closing question decides the outcome: yes stores the deletion of two lines
    // and leaves 10, no drops it and leaves 12. The window closes in both cases.
    void closingWithAPendingDeletionAsks()
    {
        for (const bool store : {false, true}) {
            Demo d;
            // No date or period is typed in this test, and a save is refused without them, so they
            // are put into the working record before the form opens.
            d.rememberHeader();
            app::Prom* form = d.open();
            browse(d);
            click(d, app::NavButton::First);
            // Both lines of document 1 go: it stays balanced.
            d.prompter.answers.enqueue(true);
            click(d, app::NavButton::Delete);
            d.prompter.answers.enqueue(true);
            click(d, app::NavButton::Delete);
            d.prompter.shown.clear();
            // Queued after the two confirmations have been used up, so this answer goes to the
            // question asked on closing.
            d.prompter.answers.enqueue(store);
            // The close box of the form's window.
            const bool closed = form->parentWidget()->close();
            QCOMPARE(d.prompter.texts(), QStringList{"Shranim podatke ?"});
            QVERIFY2(closed, qPrintable(d.prompter.texts().join('|')));
            QCOMPARE(d.stored("PROMGK"), store ? 10 : 12);
        }
    }

    // Another station changes a line that is waiting here to be deleted. The save must then store
    // nothing: the second line, which nobody else touched, stays in the table too, and the form
    // keeps its pending deletions and its editing state.
    void failedStoreKeepsEverythingAndSaysWhy()
    {
        Demo d;
        app::Prom* form = d.open();
        browse(d);
        click(d, app::NavButton::First);
        d.prompter.answers.enqueue(true);
        click(d, app::NavButton::Delete);
        d.prompter.answers.enqueue(true);
        click(d, app::NavButton::Delete);
        {
            // The change comes after the form has read and deleted the line, which is what makes
            // it a conflict. The first line belongs to document 1, as both deleted lines do.
            auto ws = d.other();
            engine::Cursor lines(*ws, "GK", "PROMGK");
            QVERIFY(lines.first());
            lines.setValue("tekst", Value("SPREMENJENO DRUGJE"));
        }
        // The deletions wait through F3 into the new document's save.
        startDocument(d, *form, "6");
        d.prompter.shown.clear();
        click(d, app::NavButton::Save);
        QCOMPARE(d.prompter.texts(), QStringList{domain::storeConflictMessage()});
        QVERIFY(form->isEditing());
        QVERIFY(form->lines().hasPendingChanges());
        QCOMPARE(d.stored("PROMGK"), 12);
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so moc's output for it is included here,
// after the class definition.
GK_FORM_TEST_MAIN(PromTest)
#include "Prom_test.moc"
