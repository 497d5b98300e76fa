/*
 * Plays a user who keys entries into the VAT book forms, and checks what the forms show, which
 * messages come up and which rows are stored. A test, or each round of its case loop, builds a
 * fresh VatBookSession, so numbers and messages from one never reach the next. The usual path is
 * New on the toolbar, fields typed and left by Tab, then Save; isEditing() tells whether the save
 * was accepted. Stored rows are read back through a separate workspace, so they show what reached
 * the table and not what the form still holds.
 */
#include "VatBookFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace gk;
using domain::VatBook;

class VatBookEntryTest : public QObject {
    Q_OBJECT

private slots:
    // A received invoice is accepted only if its total in promet equals the base and tax parts
    // typed beside it. Otherwise Save is refused with the difference in the message.
    void receivedInvoicesSaveOnlyWhenTheSplitBalances()
    {
        struct Case {
            const char* name;
            QList<QPair<QString, QString>> typed;
            QString refusal; // empty: saved
            // The total tax expected in the davek field; compared only when the entry is saved.
            QString davek;
        };
        // The differences follow from the typed amounts: 120,00 - 100,00 - 19,00 leaves 1,00. In
        // the third case promet_ne does not count towards the split, so the whole 50,00 stays
        // open. In the last one davek_nz_8 does count: 100,00 + 8,50 meets 108,50, and 8,50 also
        // becomes the total tax.
        const QList<Case> cases{
            {"balanced", {{"promet", "120,00"}, {"promet_bre", "100,00"}, {"davek_dz_19", "20,00"}}, {}, "20,00"},
            {"one short", {{"promet", "120,00"}, {"promet_bre", "100,00"}, {"davek_dz_19", "19,00"}},
             "Razlika       1,00", {}},
            {"exempt only", {{"promet", "50,00"}, {"promet_ne", "50,00"}}, "Razlika      50,00", {}},
            {"foreign VAT counts", {{"promet", "108,50"}, {"promet_bre", "100,00"}, {"davek_nz_8", "8,50"}}, {},
             "8,50"},
        };
        for (const Case& c : cases) {
            // The session must be new for each case: a row saved by an earlier one would take
            // number 1 and break the 1:0 expected below.
            test::VatBookSession d;
            app::VatBookForm* form = d.open(VatBook::Received);
            d.click(app::NavButton::New);
            for (const auto& [field, text] : c.typed)
                test::typeInto(*form, field, text);
            d.click(app::NavButton::Save);
            if (c.refusal.isEmpty()) {
                QVERIFY2(d.messages().isEmpty(), c.name);
                QVERIFY2(!form->isEditing(), c.name);
                QCOMPARE(test::shown(*form, "davek"), c.davek);
                QCOMPARE(d.printedFlags(VatBook::Received), QStringList{"1:0"});
            } else {
                // A refused save has to leave everything as the user had it: one message without
                // an icon, the entry still in editing, the cursor back on the total, and no row in
                // the table.
                QCOMPARE(d.messages(), QStringList{"Napaka|" + c.refusal});
                QCOMPARE(d.prompter.shown.last().icon, app::Icon::None);
                QVERIFY2(form->isEditing(), c.name);
                QCOMPARE(QApplication::focusWidget(), form->fieldWidget("promet"));
                QVERIFY(d.printedFlags(VatBook::Received).isEmpty());
            }
        }
    }

    // In the issued book leaving a base field fills in its VAT, and Save then compares the typed
    // total with the sum of the parts.
    void issuedInvoicesComputeTheVatOfABaseAndCheckTheSum()
    {
        struct Case {
            const char* name;
            QList<QPair<QString, QString>> typed;
            QString vatField, vat;
            QString refusal;
        };
        // The rounding case: 8,5 % of 33,33 is 2,83305, shown as 2,83, and 33,33 + 2,83 gives the
        // typed 36,16. An entry with no amounts is refused although its difference is 0,00,
        // whereas the received book saves an empty entry. The export case leaves promet empty, so
        // the whole 100,00 is the difference.
        const QList<Case> cases{
            {"20 % to taxable persons", {{"promet_dz_19", "100,00"}, {"promet", "120,00"}}, "davek_dz_19", "20,00", {}},
            {"8.5 % rounded", {{"promet_nz_8", "33,33"}, {"promet", "36,16"}}, "davek_nz_8", "2,83", {}},
            {"zero total", {}, "davek_dz_8", "", "Razlika v seštevku       0,00"},
            {"export against nothing", {{"promet_izv", "100,00"}}, "davek_dz_8", "",
             "Razlika v seštevku     100,00"},
        };
        for (const Case& c : cases) {
            test::VatBookSession d;
            app::VatBookForm* form = d.open(VatBook::Issued);
            d.click(app::NavButton::New);
            for (const auto& [field, text] : c.typed)
                test::typeInto(*form, field, text);
            // Compared before Save, so the value must come from leaving the base field and not
            // from saving.
            QCOMPARE(test::shown(*form, c.vatField), c.vat);
            d.click(app::NavButton::Save);
            if (c.refusal.isEmpty()) {
                QVERIFY2(d.messages().isEmpty(), qPrintable(d.messages().join(u' ')));
                QVERIFY2(!form->isEditing(), c.name);
            } else {
                QCOMPARE(d.messages(), QStringList{"Napaka|" + c.refusal});
                QVERIFY2(form->isEditing(), c.name);
            }
        }
    }

    // The computed VAT is a proposal: the user may overtype it, but passing through the base field
    // again computes it anew and the correction is lost.
    void aComputedVatCanBeCorrectedAndIsComputedAgainFromItsBase()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::Issued);
        d.click(app::NavButton::New);
        test::typeInto(*form, "promet_dz_8", "100,00");
        QCOMPARE(test::shown(*form, "davek_dz_8"), QString("8,50"));
        // One cent off the computed 8,50, as on an invoice rounded differently; leaving the VAT
        // field itself must not compute it back.
        test::typeInto(*form, "davek_dz_8", "8,49");
        QCOMPARE(test::shown(*form, "davek_dz_8"), QString("8,49"));
        // The base is only entered and left, with nothing typed: leaving the field is enough to
        // compute, even with its text unchanged.
        test::clickInto(form->lineEdit("promet_dz_8"));
        test::pressTab();
        QCOMPARE(test::shown(*form, "davek_dz_8"), QString("8,50"));
    }

    // The text must arrive as key events, since it is the typing that is tested. The remarks are a
    // multi-line widget that lineEdit() does not serve, so they are reached through fieldWidget()
    // and not through typeInto().
    void theRemarksAndNamesTurnToCapitalsAsTyped()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::Issued);
        d.click(app::NavButton::New);
        auto* remarks = qobject_cast<QPlainTextEdit*>(form->fieldWidget("opombe"));
        test::clickInto(remarks);
        QTest::keyClicks(remarks, "dobava v maju");
        QCOMPARE(remarks->toPlainText(), QString("DOBAVA V MAJU"));
        test::typeInto(*form, "naz_pp", "kupec d.o.o.");
        QCOMPARE(test::shown(*form, "naz_pp"), QString("KUPEC D.O.O."));
    }

    // Number 2 is free again once its entry is deleted, so the next New offers 2 and not 3. The
    // entries are saved without any amounts, which this book accepts.
    void theFirstEntryIsOneAndADeletedLastNumberIsTakenAgain()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::Received);
        for (int i = 0; i < 2; ++i) {
            d.click(app::NavButton::New);
            QCOMPARE(test::shown(*form, "zap_st"), QString::number(i + 1));
            // A new entry starts on the booking date, already filled with today's date, so the
            // test expects the date of the day it runs.
            QCOMPARE(QApplication::focusWidget(), form->fieldWidget("datum_knj"));
            QCOMPARE(test::shown(*form, "datum_knj"), app::formatDate(QDate::currentDate()));
            d.click(app::NavButton::Save);
        }
        // The answer to the delete question has to be queued before the click, because the
        // question is asked while the click is being handled. The entry deleted is number 2, the
        // one saved last.
        d.prompter.answers.enqueue(true);
        d.click(app::NavButton::Delete);
        QCOMPARE(d.printedFlags(VatBook::Received), QStringList{"1:0"});
        d.click(app::NavButton::New);
        QCOMPARE(test::shown(*form, "zap_st"), QString("2"));
        // Undo takes the new entry away again.
        d.click(app::NavButton::Undo);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.printedFlags(VatBook::Received), QStringList{"1:0"});
    }

    // Here the deleted entry 2 keeps its number occupied, so the next entry gets 3 and the book
    // ends with 1 and 3. Offering 2 again, as the received book does, would collide with the
    // deleted row.
    void aKeyedBookNumbersAboveADeletedEntryThatStillHoldsItsNumber()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::ReceivedEu);
        for (int i = 0; i < 2; ++i) {
            d.click(app::NavButton::New);
            // The period is mandatory in this book; without it Save would be refused and the loop
            // would store nothing.
            test::chooseByKeys(qobject_cast<QComboBox*>(form->fieldWidget("sif_ob")), "03");
            d.click(app::NavButton::Save);
        }
        d.prompter.answers.enqueue(true);
        d.click(app::NavButton::Delete);
        d.click(app::NavButton::New);
        QCOMPARE(test::shown(*form, "zap_st"), QString("3"));
        test::chooseByKeys(qobject_cast<QComboBox*>(form->fieldWidget("sif_ob")), "03");
        d.click(app::NavButton::Save);
        QVERIFY2(d.messages().isEmpty(), qPrintable(d.messages().join(u' ')));
        QCOMPARE(d.printedFlags(VatBook::ReceivedEu), (QStringList{"1", "3"}));
    }

    // The number shown at New is not reserved. If another station stores it first, Save reports
    // that, moves the entry to the next free number and keeps the typed values, so that a second
    // Save succeeds.
    void aNumberTakenMeanwhileIsReportedAndTheEntryStaysInEditing()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::IssuedEu);
        d.click(app::NavButton::New);
        QCOMPARE(test::shown(*form, "zap_st"), QString("1"));
        test::typeInto(*form, "promet_op", "70,00");
        test::chooseByKeys(qobject_cast<QComboBox*>(form->fieldWidget("sif_ob")), "03");
        d.storeEntries(VatBook::IssuedEu, 1, QDate(2024, 3, 1)); // another station stores number 1
        d.click(app::NavButton::Save);
        QCOMPARE(d.messages(), QStringList{"Napaka|Zaporedna številka 1 je že zasedena, zato knjižba ni shranjena. "
                                           "Knjižba ima zdaj številko 2; shranite jo znova."});
        QVERIFY(form->isEditing());
        QCOMPARE(test::shown(*form, "zap_st"), QString("2"));
        // The amount typed before the collision must survive the renumbering.
        QCOMPARE(test::shown(*form, "promet_op"), QString("70,00"));
        d.click(app::NavButton::Save);
        QVERIFY(!form->isEditing());
        QCOMPARE(d.printedFlags(VatBook::IssuedEu), (QStringList{"1", "2"}));
    }

    // This book has no key that would refuse a duplicate by itself, so the check on saving has to
    // find that the number is taken. Both windows show 1; the first to save keeps it and the
    // second moves to 2.
    void twoWindowsNumberingAtOnceStoreTwoNumbersInABookWithoutAKey()
    {
        test::VatBookSession d;
        app::VatBookForm* first = d.open(VatBook::Issued);
        d.click(app::NavButton::New);
        app::VatBookForm* second = d.open(VatBook::Issued);
        d.click(app::NavButton::New);
        QCOMPARE(test::shown(*first, "zap_st"), QString("1"));
        QCOMPARE(test::shown(*second, "zap_st"), QString("1"));
        for (app::VatBookForm* form : {first, second}) {
            // The toolbar serves the form on top, so each window has to be made active before its
            // Save is clicked; otherwise both clicks would reach the same form.
            d.window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->parentWidget()));
            test::typeInto(*form, "promet_izv", "10,00");
            test::typeInto(*form, "promet", "10,00");
            d.click(app::NavButton::Save);
        }
        QCOMPARE(d.messages(), QStringList{"Napaka|Zaporedna številka 1 je že zasedena, zato knjižba ni shranjena. "
                                           "Knjižba ima zdaj številko 2; shranite jo znova."});
        QVERIFY(second->isEditing());
        // The second window was activated last and is still on top, so this Save goes to it
        // without another switch.
        d.click(app::NavButton::Save);
        QVERIFY(!second->isEditing());
        QCOMPARE(d.printedFlags(VatBook::Issued), (QStringList{"1:0", "2:0"}));
    }

    // Two stations change different fields of the same row. The later save is refused as a whole,
    // not merged: the other station's davek_uv stays, and the davek_ne typed here is not stored.
    void anEntryChangedElsewhereMeanwhileIsNotOverwritten()
    {
        test::VatBookSession d;
        d.storeEntries(VatBook::Import, 1, QDate(2024, 3, 1));
        app::VatBookForm* form = d.open(VatBook::Import);
        d.click(app::NavButton::Uredi);
        test::typeInto(*form, "davek_ne", "5,00");
        {
            // The other station's change falls between Uredi and Save. The block ends its cursor
            // and workspace before the form tries to save.
            auto ws = d.books();
            engine::Cursor c(*ws, "KPI", "KNJIGAUV");
            QVERIFY(c.first());
            // 850 with two decimals is 8,50.
            c.setValue("davek_uv", engine::Value(engine::Decimal(850, 2)));
        }
        d.click(app::NavButton::Save);
        QCOMPARE(d.messages().size(), 1);
        QVERIFY(d.messages().first().startsWith("Napaka|Knjižbo je medtem spremenila druga delovna postaja"));
        QVERIFY(form->isEditing());
        // The form keeps the typed 5,00 while the row read back below still has 0,00.
        QCOMPARE(test::shown(*form, "davek_ne"), QString("5,00"));
        auto ws = d.books();
        engine::Cursor c(*ws, "KPI", "KNJIGAUV");
        QVERIFY(c.first());
        QCOMPARE(c.number("davek_uv"), engine::Decimal(850, 2));
        QCOMPARE(c.number("davek_ne"), engine::Decimal(0, 2));
    }

    // The EU books check the period only: 10,00 in promet_tr with no matching total is saved as
    // soon as a period is chosen.
    void theEuBooksRequireAPeriodAndCheckNoAmounts()
    {
        for (VatBook book : {VatBook::ReceivedEu, VatBook::IssuedEu}) {
            test::VatBookSession d;
            app::VatBookForm* form = d.open(book);
            d.click(app::NavButton::New);
            test::typeInto(*form, "promet_tr", "10,00");
            d.click(app::NavButton::Save);
            QCOMPARE(d.messages(), QStringList{"Napaka|Šifra obdobja je obvezen podatek"});
            QVERIFY(form->isEditing());
            QCOMPARE(QApplication::focusWidget(), form->fieldWidget("sif_ob"));
            test::chooseByKeys(qobject_cast<QComboBox*>(form->fieldWidget("sif_ob")), "03");
            d.click(app::NavButton::Save);
            QVERIFY(!form->isEditing());
            // messages() gathers everything shown in the session, so a count still at 1 means that
            // the second Save raised nothing new.
            QCOMPARE(d.messages().size(), 1);
        }
    }

    // The total tax adds davek_uv, promet_u19 and davek_ne: 8,50 + 20,00 + 10,00 = 38,50. The
    // 1.000,00 in promet_uvo stays out of it.
    void theImportBookTotalsItsTaxesAndDeletesNothing()
    {
        test::VatBookSession d;
        app::VatBookForm* form = d.open(VatBook::Import);
        d.click(app::NavButton::New);
        QCOMPARE(QApplication::focusWidget(), form->fieldWidget("datum_pre"));
        // The booking date is shown, never typed.
        QVERIFY(form->lineEdit("datum_knj")->isReadOnly());
        test::typeInto(*form, "promet_uvo", "1.000,00");
        test::typeInto(*form, "davek_uv", "8,50");
        test::typeInto(*form, "promet_u19", "20,00");
        test::typeInto(*form, "davek_ne", "10,00");
        d.click(app::NavButton::Save);
        QCOMPARE(d.messages(), QStringList{"Napaka|Šifra obdobja je obvezen podatek"});
        test::chooseByKeys(qobject_cast<QComboBox*>(form->fieldWidget("sif_ob")), "03");
        d.click(app::NavButton::Save);
        QVERIFY(!form->isEditing());
        QCOMPARE(test::shown(*form, "davek"), QString("38,50"));
        // A yes is waiting for any question, so it is the form that refuses to delete and not the
        // user; the row is still there afterwards.
        d.prompter.answers.enqueue(true);
        d.click(app::NavButton::Delete);
        QCOMPARE(d.messages().last(), QString("Napaka|Brisanje ni mogoče"));
        QCOMPARE(d.printedFlags(VatBook::Import), QStringList{"1:0"});
    }
};

// The main made here sets the Slovenian locale and the key rules before the test object exists;
// the typed amounts, such as 1.000,00, rely on that locale.
GK_FORM_TEST_MAIN(VatBookEntryTest)
#include "VatBookEntry_test.moc"
