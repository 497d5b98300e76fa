/*
 * Posts lines into a journal document by simulated clicks and keys, and checks what the entry
 * dialog refuses, what it writes to the open items and which groups of fields it switches on.
 * `Posting` opens the form, and its `add` plants a callback that fills the dialog while "Dodaj" is
 * being handled. Code inside the callback therefore sees the live dialog, and code after `add`
 * sees the outcome in the form's cursors and the scripted prompter. `complete` gives a line that
 * would be accepted, which the refusal cases then spoil. A new `Posting` per case keeps messages
 * and pending rows from mixing.
 */
#include "DemoSession.h"
#include "PostingInput.h"
#include "ScriptedPrompter.h"
#include "app/posting/PostingTools.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/CodeListForms.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"
#include "app/posting/Prom.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace gk;
using gk::test::account;
using gk::test::partner;
using gk::test::type;
using engine::Decimal;
using engine::Value;

namespace {

// The demo company with the journal document form open on a new document "6", dated and in
// period 03. Accounts: 1000 plain, 1200 and 2200 open items, 7600 cost centres.
struct Posting : test::DemoSession {
    app::Prom* form = nullptr;
    // The level goes to the session; the search test passes 1 and 2 to stand on either side of a
    // menu's limit.
    explicit Posting(int level = 3) : DemoSession(level)
    {
        // The base class is constructed first, so `window` already exists here.
        form = new app::Prom(*window);
        form->open();
        test::startDocument(*window, *form, "6", "5.3.2024", "03");
    }
    // Adds a line with "Dodaj", the dialog driven by `act`.
    void add(const std::function<void(app::Promvnos&)>& act)
    {
        // `act` is captured by value because the form keeps the runner after `add` returns. What
        // `act` itself holds by reference must still live until the button click has been handled.
        form->setEntryRunner([act](app::Promvnos& d) {
            // Shown before `act` runs, as Qt gives keyboard focus to visible widgets and several
            // tests read where the focus went.
            d.show();
            act(d);
        });
        test::clickButton(form->dodajButton());
    }
    std::int64_t storedItems()
    {
        // Counted through a second workspace, so the figure comes from what has been stored and
        // not from the rows the form's own cursor still holds as pending.
        auto ws = app::ledgerWorkspace(*window, "other");
        engine::Cursor c(*ws, "GK", "PROMSA");
        return c.recordCount();
    }
};




// Chooses the period or cost centre by typing its code into the list.
void choose(QComboBox* list, const QString& code)
{
    test::chooseByKeys(list, code);
}

void zapisi(app::Promvnos& d)
{
    test::clickButton(d.zapisiButton());
}

// A complete open-item line on 1200 that each case below spoils in one way.
void complete(app::Promvnos& d)
{
    // The account goes first: looking up 1200 switches on the open-item group, which the partner
    // and linked document further down depend on.
    account(d, "1200");
    type(d.protikontoField(), "7600");
    type(d.tekstField(), "RAČUN 815");
    type(d.debetField(), "100");
    // One amount only may be filled. Debit stays at 100 and credit is emptied; the "both amounts"
    // case puts 5 back here.
    type(d.kreditField(), "");
    choose(d.periodList(), "03");
    partner(d, "1");
    type(d.linkedDocumentField(), "815");
}

// Counts the rows that are pending in the cursor's buffer and marked as new. Rows already stored
// don't count, so it gives 0 on the demo data although PROMSA holds three records.
std::int64_t newItems(engine::Cursor& items)
{
    std::int64_t n = 0;
    // Kept in a variable so that the buffer lives as long as the loop over its rows.
    const auto buffer = items.snapshot();
    for (const auto& [recno, row] : buffer->pending)
        n += row.isNew() ? 1 : 0;
    return n;
}

} // namespace

// QtTest runs each private slot as a test. The class has no fields, so the slots share nothing and
// can run in any order. Being a Q_OBJECT class defined in a .cpp, it needs the .moc include at the
// end.
class PromvnosTest : public QObject {
    Q_OBJECT
private slots:
    // Each case starts from the line of `complete` and spoils it, so the message that comes up
    // must belong to that change. Four things are checked: the line is dropped, the dialog isn't
    // accepted, one message with the right text appears, and the focus lands on the field at
    // fault.
    void zapisiRefusesInOrderAndPutsTheCursorOnTheField()
    {
        struct Case {
            const char* name;
            // Runs after `complete` and before "Zapiši".
            std::function<void(app::Promvnos&)> spoil;
            QString message;
            // A function and not a pointer, because the dialog doesn't exist yet when the table is
            // built.
            std::function<QWidget*(app::Promvnos&)> field;
        };
        // Two cases may look alike but take different paths: an empty partner and partner 999,
        // which has a code but no record, end in the same message. With both amounts filled the
        // cursor goes to debit, not to the credit typed last.
        const QList<Case> cases{
            {"no account", [](app::Promvnos& d) { account(d, ""); }, "Šifra Konta je obvezen podatek",
             [](app::Promvnos& d) { return d.kontoField(); }},
            {"no counter-account", [](app::Promvnos& d) { type(d.protikontoField(), ""); },
             "Šifra Protikonta je obvezen podatek", [](app::Promvnos& d) { return d.protikontoField(); }},
            {"no text", [](app::Promvnos& d) { type(d.tekstField(), ""); }, "Opis knjižbe je obvezen podatek",
             [](app::Promvnos& d) { return d.tekstField(); }},
            {"no amount", [](app::Promvnos& d) { type(d.debetField(), ""); }, "Znesek je obvezen podatek",
             [](app::Promvnos& d) { return d.debetField(); }},
            {"both amounts", [](app::Promvnos& d) { type(d.kreditField(), "5"); }, "Vnesi ali kredit ali debet",
             [](app::Promvnos& d) { return d.debetField(); }},
            {"no partner", [](app::Promvnos& d) { partner(d, ""); }, "Šifra partnerja je obvezen podatek",
             [](app::Promvnos& d) { return d.partnerField(); }},
            {"partner not in PART", [](app::Promvnos& d) { partner(d, "999"); },
             "Šifra partnerja je obvezen podatek", [](app::Promvnos& d) { return d.partnerField(); }},
            {"no linked document", [](app::Promvnos& d) { type(d.linkedDocumentField(), ""); },
             "Številka veznega dokumenta je obvezen podatek",
             [](app::Promvnos& d) { return d.linkedDocumentField(); }},
            {"cost centre missing",
             [](app::Promvnos& d) {
                 // Moving from 1200 to 7600 swaps the groups: the partner is no longer asked for,
                 // and the cost centre list comes into force with nothing chosen.
                 account(d, "7600");
             },
             "Šifra stroškovnega mesta je obvezen podatek", [](app::Promvnos& d) { return d.costCentreList(); }},
            // Check 1 comes before all others.
            {"everything missing",
             [](app::Promvnos& d) {
                 // Three fields are emptied, yet one message is expected, so checking must stop at
                 // the first failure.
                 account(d, "");
                 type(d.protikontoField(), "");
                 type(d.debetField(), "");
             },
             "Šifra Konta je obvezen podatek", [](app::Promvnos& d) { return d.kontoField(); }},
        };
        for (const Case& c : cases) {
            Posting p;
            bool visibleAfter = false;
            // Both pointers are taken while the dialog is alive and later compared as addresses
            // only. They must not be dereferenced after `add`.
            QWidget* focused = nullptr;
            QWidget* expected = nullptr;
            p.add([&](app::Promvnos& d) {
                complete(d);
                c.spoil(d);
                zapisi(d);
                focused = d.focusWidget();
                expected = c.field(d);
                // Taken from the dialog's result code, not from the widget's visibility.
                visibleAfter = d.result() != QDialog::Accepted;
            });
            // Refused: the dialog stayed open, and closed without "Zapiši" the caller dropped the line.
            QVERIFY2(p.form->naldebet().isZero() && p.form->nalkredit().isZero(), c.name);
            QVERIFY2(visibleAfter, c.name);
            // Comparing the whole list also proves that no second message followed.
            QCOMPARE(p.prompter.texts(), QStringList{c.message});
            QCOMPARE(p.prompter.shown[0].title, QString("Napaka"));
            QCOMPARE(p.prompter.shown[0].icon, app::Icon::Stop);
            QVERIFY2(focused == expected, c.name);
            QCOMPARE(newItems(p.form->openItems()), 0);
        }
    }

    // The account decides whether an open item is written, not the fields that happen to be
    // filled: partner 1 and document 815 were entered while 1200 stood, and 1000 then replaces it.
    void lineOnAnAccountWithoutFlagsWritesNoOpenItem()
    {
        Posting p;
        p.add([](app::Promvnos& d) {
            complete(d);
            account(d, "1000");
            // A failing QVERIFY leaves just this lambda. QtTest records the failure, but the slot
            // carries on after `add`.
            QVERIFY(!d.openItemGroupEnabled());
            QVERIFY(!d.costCentreEnabled());
            zapisi(d);
        });
        QCOMPARE(p.prompter.shown.size(), 0);
        // `Decimal(10000, 2)` is 10000 with two decimal places, that is the 100 typed as debit.
        QCOMPARE(p.form->naldebet(), Decimal(10000, 2));
        QCOMPARE(newItems(p.form->openItems()), 0);
    }

    // Follows one open item from the dialog to the disk. First it is read as a pending row and
    // compared with the ledger line, then the document is saved and the item is read again through
    // another workspace.
    void openItemIsACopyOfTheLineWithItsOwnNumber()
    {
        Posting p;
        // Fixes the starting point for the numbers below: with three items stored, the new one
        // must be number 4.
        QCOMPARE(p.storedItems(), 3);
        p.add([](app::Promvnos& d) {
            complete(d);
            // The two dates differ, so a mix-up of `datum_val` and `datum_dur` would show.
            type(d.dueDateField(), "2024-04-04");
            type(d.durDateField(), "2024-03-06");
            zapisi(d);
        });
        QCOMPARE(p.prompter.shown.size(), 0);
        engine::Cursor& line = p.form->lines();
        engine::Cursor& item = p.form->openItems();
        // Just asks that the cursor can stand on a record; the new item itself is read from the
        // buffer.
        QVERIFY(item.last() || item.first());
        const auto buffer = item.snapshot();
        QCOMPARE(newItems(item), 1);
        // The count above has proved that `pending` isn't empty, since QCOMPARE leaves the slot
        // when it fails. Without that, `begin()` could not be dereferenced.
        const engine::PendingRow& row = buffer->pending.begin()->second;
        const engine::TableDef& def = item.def();
        // Reads the pending row's current value, finding the column by name through the table's
        // definition.
        const auto field = [&](const char* name) { return row.current[def.fieldIndex(QString::fromLatin1(name))]; };
        QCOMPARE(field("veznidok").toDecimal(), Decimal(815, 0));
        QCOMPARE(field("zap_st").toDecimal(), Decimal(4, 0));
        QCOMPARE(field("sif_pp").toText().trimmed(), QString("1"));
        QCOMPARE(field("datum_val").toDate(), QDate(2024, 4, 4));
        QCOMPARE(field("datum_dur").toDate(), QDate(2024, 3, 6));
        QCOMPARE(field("zaprta").toBool(), false);
        // These columns must equal those of the ledger line; the ones checked before belong to the
        // item alone.
        for (const char* shared :
             {"sif_nal", "datum_nal", "sif_kon", "sif_protikon", "debet", "kredit", "tekst", "sif_ob"})
            QVERIFY2(field(shared) == line.value(QString::fromLatin1(shared)), shared);
        QCOMPARE(field("debet").toDecimal(), Decimal(10000, 2));
        // Stored with the document, numbered as PROMSA's next row.
        p.add([](app::Promvnos& d) {
            // Brings the document to 100 debit and 100 credit. Account 7600 asks for a cost centre
            // and writes no open item, so the stored count rises from 3 to 4 and not to 5.
            account(d, "7600");
            type(d.kreditField(), "100");
            type(d.debetField(), "");
            choose(d.costCentreList(), "02");
            zapisi(d);
        });
        test::clickToolbar(*p.window, app::NavButton::Save);
        QVERIFY(!p.form->isEditing());
        QCOMPARE(p.storedItems(), 4);
        auto ws = app::ledgerWorkspace(*p.window, "other");
        engine::Cursor stored(*ws, "GK", "PROMSA");
        // Record 4 is the one after the three demo items, and `zap_st` must agree with that record
        // number.
        QVERIFY(stored.gotoRecord(4));
        QCOMPARE(stored.number("zap_st"), Decimal(4, 0));
        QCOMPARE(stored.number("veznidok"), Decimal(815, 0));
    }

    // Both lines store period 05. After 1200 the form's own list moves to 05, while after 1000 it
    // stays on 03, the period the document was started with.
    void onlyOpenItemLinesHandThePeriodBack()
    {
        struct Case {
            QString account;
            QString expected;
        };
        for (const Case& c : QList<Case>{{"1200", "05"}, {"1000", "03"}}) {
            Posting p;
            p.add([&](app::Promvnos& d) {
                complete(d);
                account(d, c.account);
                choose(d.periodList(), "05");
                zapisi(d);
            });
            QCOMPARE(p.prompter.shown.size(), 0);
            QCOMPARE(p.form->lines().text("sif_ob"), QString("05"));
            QCOMPARE(p.form->periodList()->currentData().toString(), c.expected); // proposed for the next line
        }
    }

    void accountLookupSetsTheGroupsAndAnUnknownCodeClearsThem()
    {
        Posting p;
        // `p` is captured so that the form's line can be read while the dialog is still open.
        p.add([&p](app::Promvnos& d) {
            QVERIFY(!d.openItemGroupEnabled());
            QVERIFY(!d.costCentreEnabled());
            account(d, "1200");
            QVERIFY(d.openItemGroupEnabled());
            QVERIFY(!d.costCentreEnabled());
            QCOMPARE(d.kontoName()->text(), QString("KUPCI V DRŽAVI"));
            partner(d, "1");
            QCOMPARE(d.partnerName()->text(), QString("ALPINA TRGOVINA D.O.O."));
            account(d, "9999"); // not in the chart: no other account's groups stay in force
            QVERIFY(!d.openItemGroupEnabled());
            QVERIFY(!d.costCentreEnabled());
            QCOMPARE(d.kontoField()->text(), QString("9999"));
            // The unknown code is written to the line even though no account was found for it.
            QCOMPARE(p.form->lines().text("sif_kon").trimmed(), QString("9999"));
            QVERIFY(d.kontoLookup()->buttonIsTabStop()); // the next Tab goes to "..."
            QCOMPARE(d.kontoName()->text(), QString());
            account(d, "7600");
            QVERIFY(!d.openItemGroupEnabled());
            QVERIFY(d.costCentreEnabled());
            account(d, "1000");
            QVERIFY(!d.openItemGroupEnabled());
            QVERIFY(!d.costCentreEnabled());
        });
    }

    // Enters a first line, then opens a second one whose account the form fills in. The groups
    // must be right at once, and "Zapiši" must refuse the line for want of a partner or cost
    // centre although no account was typed.
    void aProposedAccountIsCheckedLikeATypedOne()
    {
        struct Case {
            const char* name;
            QString account; // of the line before
            QString contra;
            bool counter;    // "Protiknj", else "Dodaj"
            bool openItems;  // the groups at once, on the proposed account
            bool costCentre;
            QString message; // of "Zapiši" once the user has tabbed past the account
        };
        // "Protiknj" swaps the accounts: after 1000 against 2200 it proposes 2200. "Dodaj" repeats
        // the account, so after 1200 it proposes 1200.
        const QList<Case> cases{
            {"Dodaj after an open-item line", "1200", "7600", false, true, false, "Šifra partnerja je obvezen podatek"},
            {"Protiknj onto an open-item account", "1000", "2200", true, true, false,
             "Šifra partnerja je obvezen podatek"},
            {"Dodaj after a cost-centre line", "7600", "1000", false, false, true,
             "Šifra stroškovnega mesta je obvezen podatek"},
        };
        for (const Case& c : cases) {
            Posting p;
            p.add([&](app::Promvnos& d) {
                account(d, c.account);
                type(d.protikontoField(), c.contra);
                type(d.tekstField(), "PRVA");
                type(d.debetField(), "100");
                // Asking the dialog which groups are on lets one routine complete the first line
                // for each case; this works because the account has been entered already.
                if (d.costCentreEnabled())
                    choose(d.costCentreList(), "02");
                if (d.openItemGroupEnabled()) {
                    partner(d, "1");
                    type(d.linkedDocumentField(), "815");
                }
                zapisi(d);
            });
            // The first line must pass without a message, because the full list of messages is
            // compared at the end.
            QVERIFY2(p.prompter.shown.isEmpty(), c.name);
            bool openItems = false;
            bool costCentre = false;
            QString proposed;
            // Replaces the runner that `add` left on the form; `add` itself can't be used, as it
            // always presses "Dodaj".
            p.form->setEntryRunner([&](app::Promvnos& d) {
                // Read before any key is pressed, so the state comes from the proposal alone.
                openItems = d.openItemGroupEnabled();
                costCentre = d.costCentreEnabled();
                proposed = d.kontoField()->text();
                test::clickInto(d.kontoField());
                test::pressTab(); // past the proposed account, without typing
                if (!c.counter) // "Protiknj" proposes the crossed amount
                    type(d.debetField(), "50");
                zapisi(d);
            });
            test::clickButton(c.counter ? p.form->protiknjButton() : p.form->dodajButton());
            QCOMPARE(proposed, c.counter ? c.contra : c.account);
            QVERIFY2(openItems == c.openItems, c.name);
            QVERIFY2(costCentre == c.costCentre, c.name);
            QCOMPARE(p.prompter.texts(), QStringList{c.message});
            // The one item after 1200 is from the first line; the refused second line adds none.
            QCOMPARE(newItems(p.form->openItems()), c.account == "1200" ? 1 : 0);
        }
    }

    void anAccountNotInTheChartIsRefused()
    {
        Posting p;
        bool refusedOpen = false;
        bool onKonto = false;
        bool searchIsNext = false;
        // Starts at the failing value, so the check below also fails if the callback never ran.
        bool groups = true;
        p.add([&](app::Promvnos& d) {
            complete(d); // on 1200, whose groups the unknown code must not keep
            account(d, "9999");
            // Read before "Zapiši", to show that the lookup itself cleared the groups of 1200.
            groups = d.openItemGroupEnabled() || d.costCentreEnabled();
            zapisi(d);
            refusedOpen = d.result() != QDialog::Accepted;
            onKonto = d.focusWidget() == d.kontoField();
            // The search is offered: Tab from "Konto" goes to "...".
            test::pressTab(d.kontoField());
            searchIsNext = d.focusWidget() == d.kontoLookup()->searchButton();
        });
        QCOMPARE(p.prompter.texts(), QStringList{"Konto 9999 ne obstaja v kontnem planu"});
        QCOMPARE(p.prompter.shown[0].icon, app::Icon::Stop);
        QVERIFY(refusedOpen);
        QVERIFY(!groups);
        QVERIFY(onKonto);
        QVERIFY(searchIsNext);
        QVERIFY(p.form->naldebet().isZero());
        QCOMPARE(newItems(p.form->openItems()), 0);
    }

    void theSearchsAddButtonFollowsTheMenusGate()
    {
        // "Kontni plan" asks for level 2; the account search of the entry dialog asks the same.
        for (const auto& [level, enabled] : QList<std::pair<int, bool>>{{1, false}, {2, true}}) {
            Posting p(level);
            app::FormRegistry forms;
            app::registerForms(forms);
            // Starts as the opposite of what is expected, so a search that never opens fails the
            // test.
            bool addEnabled = !enabled;
            p.add([&](app::Promvnos& d) {
                // Reads the button in place of a user's search, then rejects the dialog so that no
                // code is handed back.
                d.kontoLookup()->setSearchRunner([&](app::SearchDialog& s) {
                    addEnabled = s.grid()->addButton()->isEnabled();
                    s.reject();
                });
                test::clickButton(d.kontoLookup()->searchButton());
            });
            QCOMPARE(addEnabled, enabled);
            QCOMPARE(app::codeListFormAvailable("SIKOPL", level), enabled);
        }
    }

    // The refusal comes on leaving the field, without "Zapiši": empty text keeps the focus, while
    // "OPIS" lets it move on.
    void textCannotBeLeftEmpty()
    {
        Posting p;
        p.add([](app::Promvnos& d) {
            type(d.tekstField(), "");
            QVERIFY(d.tekstField()->hasFocus());
            type(d.tekstField(), "OPIS");
            QVERIFY(!d.tekstField()->hasFocus());
            QCOMPARE(d.tekstField()->text(), QString("OPIS"));
            d.hide();
        });
    }

    void accountCodeIsTakenInCapitals()
    {
        Posting p;
        p.add([](app::Promvnos& d) {
            d.kontoField()->clear();
            // The keys are sent without leaving the field, so the capitals must appear during
            // typing and not after a lookup.
            QTest::keyClicks(d.kontoField(), "ab1");
            QCOMPARE(d.kontoField()->text(), QString("AB1"));
            QCOMPARE(d.windowTitle(), QString("Vnos prometa"));
        });
    }
};

GK_FORM_TEST_MAIN(PromvnosTest)
#include "Promvnos_test.moc"
