/*
 * Posts a journal line to an account marked for the VAT books and checks the book entries that
 * this opens. A credit line leads to the two received books and a debit line to the two issued
 * ones, each opened in editing with values taken from the line and its document. HandOver prepares
 * the account, the posting form and a started document, in that order; the tests then add one line
 * and look the book windows up by name. The first test goes on to complete and save one of these
 * entries.
 */
#include "PostingInput.h"
#include "VatBookFixture.h"

#include "app/posting/PostingTools.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

using namespace gk;
using domain::VatBook;

namespace {

// A session with the journal form open and a document of 12.03.2004 in period 03 started, ready
// for lines. That date and period come back in the book entries.
struct HandOver : test::VatBookSession {
    // Opened by the constructor; the tests add their lines through it.
    app::Prom* prom = nullptr;

    // Account 1200 (customers, open items) marked for all four books.
    HandOver()
    {
        // The account is marked before the journal form opens. The order is set first because
        // seek() looks the key up in it, and the account number is fitted to 10 characters to
        // match the key.
        auto ws = app::ledgerWorkspace(*window, "other");
        engine::Cursor kopl(*ws, "SIFRANTI", "KOPL");
        kopl.setOrder("sif_kon");
        kopl.seek({engine::Value(engine::fitText("1200", 10))});
        for (const char* flag : {"prenos_ir", "prenos_pr", "prenos_ireu", "prenos_preu"})
            kopl.setValue(flag, engine::Value(true));
        prom = new app::Prom(*window);
        prom->open();
        test::startDocument(*window, *prom, "6", "12.03.2004", "03");
    }

    // Finds an open book window by its form's object name, such as KNJIGAPR. Null means that no
    // such window is open, which the tests also use to prove that a book was not opened.
    app::VatBookForm* book(const QString& name) const
    {
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            if (auto* form = qobject_cast<app::VatBookForm*>(sub->widget()); form && form->objectName() == name)
                return form;
        return nullptr;
    }
};

} // namespace

class VatBookHandOverTest : public QObject {
    Q_OBJECT

private slots:
    void aCreditLineOpensTheReceivedBooksWithItsValues()
    {
        HandOver d;
        // The amount is in the third place, the credit side; in the debit test it stands in the
        // second. The last value, 17, comes back as the document number in both books.
        test::addLine(*d.prom, {"1200", {}, "120,00", "1", "17"});
        // The journal document went on: its line is there, and it is still the document on screen.
        QCOMPARE(d.prom->linesGrid()->model()->rowCount(), 1);
        QVERIFY(!d.book("KNJIGAIR") && !d.book("KNJIGAIREU"));
        app::VatBookForm* pr = d.book("KNJIGAPR");
        app::VatBookForm* preu = d.book("KNJIGAPREU");
        QVERIFY(pr && preu);
        for (app::VatBookForm* form : {pr, preu}) {
            QVERIFY(form->isEditing());
            QCOMPARE(test::shown(*form, "zap_st"), QString("1"));
            QCOMPARE(test::shown(*form, "sif_dok"), QString("17"));
            QCOMPARE(test::shown(*form, "datum_dok"), QString("12.03.2004"));
            QCOMPARE(test::shown(*form, "naz_pp"), QString("ALPINA TRGOVINA D.O.O."));
            QCOMPARE(test::shown(*form, "davcna_st"), QString("SI11111111"));
            // Read from the form's book row and not from a widget, trimmed so that padding does
            // not matter.
            QCOMPARE(form->book().text("sif_ob").trimmed(), QString("03"));
        }
        QCOMPARE(test::shown(*pr, "promet"), QString("120,00"));
        QCOMPARE(test::shown(*pr, "datum_dob"), QString("12.03.2004"));
        // The EU book takes neither the amount nor the date of supply.
        QCOMPARE(test::shown(*preu, "promet"), QString());
        QCOMPARE(test::shown(*preu, "datum_dob"), QString());
        QCOMPARE(qobject_cast<QComboBox*>(preu->fieldWidget("sif_ob"))->currentText(), QString("03"));
        // An entry in editing keeps its window open until it is saved or undone.
        pr->parentWidget()->close();
        // The close was refused: the window is still in the list and still visible.
        QVERIFY(d.book("KNJIGAPR"));
        QVERIFY(pr->isVisible());
        // The split completed, the entry saves.
        test::typeInto(*pr, "promet_bre", "100,00");
        test::typeInto(*pr, "davek_dz_19", "20,00");
        // Two book windows are open, so this one is put on top for the toolbar's Save to reach it.
        // With 100,00 + 20,00 the split meets the 120,00 handed over.
        d.window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(pr->parentWidget()));
        d.click(app::NavButton::Save);
        QVERIFY(!pr->isEditing());
        QCOMPARE(d.printedFlags(VatBook::Received), QStringList{"1:0"});
    }

    void aDebitLineAddedWithDodajOpensTheIssuedBooksWithoutADate()
    {
        HandOver d;
        test::addLine(*d.prom, {"1200", "240,00", {}, "1", "815"});
        app::VatBookForm* ir = d.book("KNJIGAIR");
        app::VatBookForm* ireu = d.book("KNJIGAIREU");
        QVERIFY(ir && ireu);
        QVERIFY(!d.book("KNJIGAPR") && !d.book("KNJIGAPREU"));
        for (app::VatBookForm* form : {ir, ireu}) {
            QVERIFY(form->isEditing());
            QCOMPARE(test::shown(*form, "sif_dok"), QString("815"));
            // Unlike the received books, the issued ones leave both dates empty for the user;
            // partner, tax number and period are still filled in.
            QCOMPARE(test::shown(*form, "datum_dok"), QString());
            QCOMPARE(test::shown(*form, "datum_dob"), QString());
            QCOMPARE(test::shown(*form, "naz_pp"), QString("ALPINA TRGOVINA D.O.O."));
            QCOMPARE(test::shown(*form, "davcna_st"), QString("SI11111111"));
            QCOMPARE(form->book().text("sif_ob").trimmed(), QString("03"));
        }
        QCOMPARE(test::shown(*ir, "promet"), QString("240,00"));
    }
};

GK_FORM_TEST_MAIN(VatBookHandOverTest)
#include "VatBookHandOver_test.moc"
