/*
 * Drives the account, partner and article lookup fields with keys and mouse clicks on a form over
 * a temporary installation. All but one of the tests build a FormRun, which adds articles, opens
 * the form and makes its fields usable. Leaving a changed field looks its code up in the field's
 * table. The tests then read where the focus went, which row the table stands on, what the field
 * and its bound variable hold, and whether the form's valid callback ran. The search dialog puts
 * its choice in through the same field and callback.
 */
#include "LookupFixture.h"
#include "app/framework/ControlSwitch.h"

#include <QPushButton>

using namespace gk;
using app::SearchDialog;
using gk::test::LookupForm;
using gk::test::LookupShell;
using gk::test::showDialog;
using gk::test::typeText;

namespace {

// Articles: two sold by weight, one short of its minimum stock, one just not short.
void addArticles(const test::Installation& inst)
{
    using engine::Decimal;
    // 2123456 has vnos_teze set and 7654321 does not, so the two label codes that begin with them
    // end differently in articleCodes. Decimal(3000, 3) is 3.000: 0004 has a stock of 3 and 0005 a
    // stock of 4, both with a minimum of 5.
    inst.append("ARTI", {{{"sif_ar", "0001"}, {"naz_ar", "VIJAK M6"}, {"veljaven_ar", true}},
                         {{"sif_ar", "2123456"}, {"naz_ar", "SIR EDAMEC"}, {"veljaven_ar", true}, {"vnos_teze", true}},
                         {{"sif_ar", "7654321"}, {"naz_ar", "KRUH"}, {"veljaven_ar", true}},
                         {{"sif_ar", "5901234123457"}, {"naz_ar", QString::fromUtf8("ČOKOLADA")}, {"veljaven_ar", true}},
                         {{"sif_ar", "0004"}, {"naz_ar", "MATICA M6"}, {"veljaven_ar", true},
                          {"sta_ar", Decimal(3000, 3)}, {"min_ar", Decimal(5000, 3)}},
                         {{"sif_ar", "0005"}, {"naz_ar", "PODLOŽKA"}, {"veljaven_ar", true},
                          {"sta_ar", Decimal(4000, 3)}, {"min_ar", Decimal(5000, 3)}}});
}

struct FormRun {
    LookupShell shell;
    LookupForm* form = nullptr;

    FormRun()
    {
        addArticles(shell.installation);
        form = shell.openForm();
        form->distoolbar(); // every field usable
    }
    // Types the code into the field and presses Tab; returns the name of where the focus went:
    // "text" (stayed), "search" (the "..." button) or "after" (the next field).
    QString typeAndTab(const QString& field, const QString& code)
    {
        app::LookupField* f = form->field(field);
        // The focus has to be in the box first, since leaving it is what sets off the check.
        f->textBox()->setFocus();
        typeText(f->textBox(), code);
        QTest::keyClick(f->textBox(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == f->textBox())
            return "text";
        if (focus == f->searchButton())
            return "search";
        return focus == form->after(field) ? "after" : "elsewhere";
    }
    QString tableCode(const QString& field)
    {
        engine::Cursor& t = form->field(field)->table();
        // The first field of the table's definition is taken as the code. A table that stands on
        // no row gives an empty string, which is how the data rows express a lookup that found
        // nothing.
        return t.hasRow() ? t.text(t.def().fields.first().name).trimmed() : QString();
    }
};

} // namespace

class LookupTest : public QObject {
    Q_OBJECT
private slots:
    void typedCode_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("dodaj");
        QTest::addColumn<bool>("validAnswer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("validRan");
        QTest::addColumn<QString>("row"); // the table's current code; empty: past the last row
        QTest::newRow("account found") << "isci_kon" << false << true << "2200" << "after" << true << "2200";
        QTest::newRow("account not found: Tab goes to ...") << "isci_kon" << false << true << "2210" << "search"
                                                            << false << "";
        // With dodaj set, a missing code is let through: valid runs and the focus moves on,
        // although the table stands on no row. Without it, the same 2210 stops at the search
        // button and valid is not asked.
        QTest::newRow("account not found, adding") << "isci_kon" << true << true << "2210" << "after" << true << "";
        QTest::newRow("account refused by valid") << "isci_kon" << false << false << "2200" << "text" << true
                                                  << "2200";
        QTest::newRow("account typed in small letters") << "isci_kon" << false << true << "1a" << "search" << false
                                                        << "";
        QTest::newRow("partner found") << "isci_pp" << false << true << "3" << "after" << true << "3";
        QTest::newRow("partner not found") << "isci_pp" << false << true << "33" << "search" << false << "";
        QTest::newRow("partner not found, adding, refused") << "isci_pp" << true << false << "33" << "text" << true
                                                            << "";
        QTest::newRow("article found") << "isci_ar" << false << true << "0001" << "after" << true << "0001";
        QTest::newRow("article not found") << "isci_ar" << false << true << "0099" << "search" << false << "";
        QTest::newRow("article refused by valid") << "isci_ar" << false << false << "0001" << "text" << true
                                                  << "0001";
        // The final 7 of the next row's code is left off, so no message about a check digit is
        // expected; the code is simply not found.
        QTest::newRow("article of 12 digits is not checked") << "isci_ar" << false << true << "590123412345"
                                                             << "search" << false << "";
        // The last digit works out as 7: the first twelve digits add up to 17 in odd places and 22
        // in even places, and 17 + 3 * 22 = 83 needs 7 more to reach 90.
        QTest::newRow("article of 13 digits, right check digit") << "isci_ar" << false << true << "5901234123457"
                                                                 << "after" << true << "5901234123457";
    }
    void typedCode()
    {
        QFETCH(QString, field);
        QFETCH(bool, dodaj);
        QFETCH(bool, validAnswer);
        QFETCH(QString, typed);
        QFETCH(QString, focus);
        QFETCH(bool, validRan);
        QFETCH(QString, row);
        FormRun run;
        run.form->field(field)->setDodaj(dodaj);
        run.form->validAnswer = validAnswer;
        const int refreshes = run.form->refreshes;
        QCOMPARE(run.typeAndTab(field, typed), focus);
        QCOMPARE(run.form->validRan, validRan ? QStringList{field} : QStringList{});
        QCOMPARE(run.tableCode(field), row);
        QCOMPARE(run.form->field(field)->textBox()->text(), typed.toUpper());
        // Refused articles and codes not found leave the next Tab to "...".
        QCOMPARE(run.form->field(field)->buttonIsTabStop(), focus == "search" || (field == "isci_ar" && !validAnswer));
        QVERIFY(run.form->refreshes > refreshes);
        QVERIFY(run.shell.prompter.shown.isEmpty());
    }

    void leavingUntouchedLooksNothingUp()
    {
        FormRun run;
        QCOMPARE(run.typeAndTab("isci_kon", "2200"), QString("after"));
        // Moving the table away makes a second lookup visible. The box still holds 2200, so
        // looking it up again would bring the table back from 1000 and add a second entry to
        // validRan.
        run.form->kopl->first();
        run.form->konto->textBox()->setFocus();
        QTest::keyClick(run.form->konto->textBox(), Qt::Key_Tab);
        QCOMPARE(run.form->validRan, QStringList{"isci_kon"});
        QCOMPARE(run.tableCode("isci_kon"), QString("1000"));
    }

    void aRefusedCodeIsCheckedAgainOnTheNextTab()
    {
        FormRun run;
        run.form->validAnswer = false;
        QCOMPARE(run.typeAndTab("isci_kon", "2200"), QString("text"));
        // The text is unchanged since the refusal, but unlike an accepted code a refused one is
        // not settled, so valid has to run again and the focus stays.
        QTest::keyClick(run.form->konto->textBox(), Qt::Key_Tab);
        QCOMPARE(run.form->validRan, (QStringList{"isci_kon", "isci_kon"}));
        QVERIFY(run.form->konto->textBox()->hasFocus());
    }

    void leavingByTheMouseChecksToo()
    {
        FormRun run;
        app::LookupField* f = run.form->konto;
        f->textBox()->setFocus();
        typeText(f->textBox(), "2210");
        run.form->after("isci_kon")->setFocus(Qt::MouseFocusReason);
        QVERIFY(f->buttonIsTabStop());
        run.form->validAnswer = false;
        f->textBox()->setFocus();
        f->textBox()->clear();
        typeText(f->textBox(), "2200");
        run.form->after("isci_kon")->setFocus(Qt::MouseFocusReason);
        QCOMPARE(run.form->validRan, QStringList{"isci_kon"});
        // The focus may return only after the change made by the mouse has finished, so this check
        // polls instead of comparing at once.
        QTRY_VERIFY(f->textBox()->hasFocus()); // refused: the cursor goes back
    }

    void articleCodes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("validAnswer");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("text");    // what the field holds after
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("row");
        // The first twelve digits call for a 7, not an 8, so the code is stopped before the
        // lookup: the table stays on 0001, where it stood, and valid does not run.
        QTest::newRow("wrong check digit: no lookup") << "5901234123458" << true << "Zadnja številka mora biti 7"
                                                      << "5901234123458" << "text" << "0001";
        // The first seven digits, 2123456, name an article with vnos_teze set, so the field, its
        // variable and the table all end on that article instead of the full label code.
        QTest::newRow("label code of an article sold by weight") << "2123456012347" << true << "" << "2123456"
                                                                  << "after" << "2123456";
        // 7654321 exists too, but without vnos_teze, so the shortened code is not taken: the full
        // text stays and the table stands on no row.
        QTest::newRow("label code of an article not sold by weight") << "7654321000008" << true << ""
                                                                      << "7654321000008" << "search" << "";
        // The article is found but valid refuses it. The field holds the full label code and the
        // case ends as not found, with the focus on the search button; a plain article refused by
        // valid keeps the focus in its text box.
        QTest::newRow("label code, valid refuses the weighed article") << "2123456012347" << false << ""
                                                                        << "2123456012347" << "search" << "";
    }
    void articleCodes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, validAnswer);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        QFETCH(QString, row);
        FormRun run;
        run.form->validAnswer = validAnswer;
        QCOMPARE(run.typeAndTab("isci_ar", typed), focus);
        QCOMPARE(run.form->artikel->textBox()->text(), text);
        QCOMPARE(run.form->articleCode, text);
        QCOMPARE(run.tableCode("isci_ar"), row);
        if (message.isEmpty()) {
            QVERIFY(run.shell.prompter.shown.isEmpty());
        } else {
            QCOMPARE(run.shell.prompter.kinds(), QStringList{"message"});
            QCOMPARE(run.shell.prompter.shown.first().title, QString("Napaka"));
            QCOMPARE(run.shell.prompter.shown.first().text, message);
            QCOMPARE(run.shell.prompter.shown.first().icon, app::Icon::Stop);
            QVERIFY(run.form->validRan.isEmpty());
        }
    }

    void minimumStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("stock 3, minimum 5") << "0004" << "0004 MATICA M6 Zaloga manjša od minimalne !";
        // A stock of 4 under a minimum of 5 gives no warning while 3 does, so the limit is not
        // simply a stock below the minimum.
        QTest::newRow("stock 4, minimum 5") << "0005" << "";
        QTest::newRow("no article") << "0099" << "";
    }
    void minimumStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, status);
        FormRun run;
        run.typeAndTab("isci_ar", "0004"); // a warning left from before goes with the next check
        run.form->artikel->textBox()->clear();
        run.typeAndTab("isci_ar", code);
        QCOMPARE(run.form->artikel->statusText(), status);
        QCOMPARE(run.form->artikel->textBox()->statusTip(), status);
    }

    void searchButtonPutsTheChoiceIn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("account") << "isci_kon" << "26" << "2600";
        QTest::newRow("partner") << "isci_pp" << "PEK" << "5";
        QTest::newRow("article") << "isci_ar" << "MAT" << "0004";
    }
    void searchButtonPutsTheChoiceIn()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        FormRun run;
        app::LookupField* f = run.form->field(field);
        // ZZZ is not found, so valid does not run here; the single entry expected in validRan
        // below comes from the choice made in the dialog.
        run.typeAndTab(field, "ZZZ");
        QVERIFY(f->buttonIsTabStop());
        // The runner stands in for running the dialog modally, so the test can send it keys. Down
        // goes from the search box to the list, and Return chooses the row there.
        f->setSearchRunner([&](SearchDialog& d) {
            showDialog(d);
            QCOMPARE(d.objectName(), f->searchSpec().name);
            typeText(d.grid()->searchBox(), typed);
            QTest::keyClick(d.grid()->searchBox(), Qt::Key_Down);
            QTest::keyClick(d.grid()->list(), Qt::Key_Return);
        });
        QTest::mouseClick(f->searchButton(), Qt::LeftButton);
        QCOMPARE(f->textBox()->text(), code);
        QCOMPARE(run.tableCode(field), code);
        QCOMPARE(run.form->validRan, QStringList{field});
        QVERIFY(!f->buttonIsTabStop());
        // The dialog took over as active window, and a widget has the focus only inside the active
        // window, so the form is activated again before the check.
        run.form->activateWindow();
        QTRY_VERIFY(f->textBox()->hasFocus());
    }

    void closeBoxEmptiesTheField()
    {
        FormRun run;
        run.typeAndTab("isci_kon", "1200");
        QCOMPARE(run.tableCode("isci_kon"), QString("1200"));
        run.form->konto->setSearchRunner([](SearchDialog& d) {
            showDialog(d);
            typeText(d.grid()->searchBox(), "9");
            QTest::mouseClick(d.closeBox(), Qt::LeftButton);
        });
        // Closing by the box does not keep the 1200 entered before: the text, the bound variable
        // and the table's position are all cleared.
        run.form->konto->search();
        QCOMPARE(run.form->konto->textBox()->text(), QString());
        QCOMPARE(run.form->kontoCode, QString());
        QCOMPARE(run.tableCode("isci_kon"), QString());
    }

    void theTableKeepsItsOwnOrder()
    {
        FormRun run;
        // The code has to be found although the table is in name order, and that order must still
        // hold afterwards. The next() below proves it by the row it reaches: in code order, 2200
        // would not be followed by 1200.
        run.form->kopl->setOrder("naz_kon");
        run.typeAndTab("isci_kon", "2200");
        QCOMPARE(run.form->kopl->order(), QString("naz_kon"));
        QCOMPARE(run.tableCode("isci_kon"), QString("2200"));
        run.form->kopl->next(); // in name order DOBAVITELJI V DRŽAVI is followed by KUPCI V DRŽAVI
        QCOMPARE(run.tableCode("isci_kon"), QString("1200"));
    }

    void aFieldOfATableAsPolje()
    {
        LookupShell shell;
        auto* form = new app::Mkfform(shell.main, "PROM");
        form->workspace().attach(shell.installation.sifrantiPath, "SIFRANTI");
        form->workspace().attach(shell.installation.gkPath, "GK");
        engine::Cursor& part = form->openTable("SIFRANTI", "PART");
        engine::Cursor& prom = form->openTable("GK", "PROM");
        // The lookup is bound to a column of PROM's current row, so there must be a row to write
        // the code into.
        if (!prom.hasRow())
            prom.append();
        auto* partner = new app::IsciPp(shell.main, part, form);
        partner->setPolje(prom, "sif_pp");
        auto* after = new QLineEdit(form);
        auto* layout = new QVBoxLayout(form);
        layout->addWidget(partner);
        layout->addWidget(after);
        form->open();
        form->distoolbar();
        QApplication::processEvents();
        QCOMPARE(partner->textBox()->maxLength(), 10);
        partner->textBox()->setFocus();
        typeText(partner->textBox(), "4");
        QTest::keyClick(partner->textBox(), Qt::Key_Tab);
        QCOMPARE(prom.text("sif_pp").trimmed(), QString("4"));
        QCOMPARE(part.text("naz_pp").trimmed(), QString("GRADNJE NOVAK D.O.O."));
        // The binding works both ways: the typed 4 went into the row, and a value set in the row
        // reaches the box at the next refresh.
        prom.setValue("sif_pp", "2");
        form->refresh();
        QCOMPARE(partner->textBox()->text(), QString("2"));
    }

    void statesSwitchPartnersAndArticlesOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("switched");
        QTest::newRow("isci_kon") << "isci_kon" << false;
        QTest::newRow("isci_pp") << "isci_pp" << true;
        QTest::newRow("isci_ar") << "isci_ar" << true;
    }
    void statesSwitchPartnersAndArticlesOnly()
    {
        QFETCH(QString, field);
        QFETCH(bool, switched);
        FormRun run;
        app::LookupField* f = run.form->field(field);
        f->setEnabled(true);
        f->textBox()->setEnabled(true);
        f->searchButton()->setEnabled(true);
        run.form->enatoolbar();
        QCOMPARE(f->textBox()->isEnabled(), !switched);
        QCOMPARE(f->searchButton()->isEnabled(), !switched);
        run.form->distoolbar();
        QVERIFY(f->textBox()->isEnabled());
        QVERIFY(f->searchButton()->isEnabled());
        if (!switched) {
            // The account field was never disabled above, so it is disabled by hand here to show
            // that distoolbar leaves it as it is.
            f->textBox()->setEnabled(false);
            run.form->distoolbar();
            QVERIFY(!f->textBox()->isEnabled());
        }
    }

    void entryWidths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        QTest::newRow("isci_kon") << "isci_kon" << 10;
        QTest::newRow("isci_pp, as wide as its variable") << "isci_pp" << 10;
        QTest::newRow("isci_ar") << "isci_ar" << 13;
    }
    void entryWidths()
    {
        QFETCH(QString, field);
        QFETCH(int, width);
        FormRun run;
        app::LookupField* f = run.form->field(field);
        QCOMPARE(f->textBox()->maxLength(), width);
        // On a new form Tab passes over the search button; it becomes a stop once a code is not
        // found.
        QVERIFY(!f->buttonIsTabStop());
        QCOMPARE(f->searchButton()->text(), QString("..."));
    }
};

GK_FORM_TEST_MAIN(LookupTest)
#include "Lookup_test.moc"
