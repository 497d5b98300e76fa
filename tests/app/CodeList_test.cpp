/*
 * Runs the code list forms through the behaviour they share: opening, entering and editing rows,
 * refusing a code that is taken or missing, undo, a conflict with another station, the overview
 * grid and the printouts. A test opens a form from a fresh fixture, acts through toolbar, tabs and
 * fields, and then checks the form, the boxes recorded by the prompter and the rows in the tables.
 * Where several forms must behave alike, a data function names the form and what is expected of
 * it. Changes made behind the form's back go through fx.asAnotherStation.
 */
#include "CodeListFixture.h"
#include "app/codelists/CodeListForm.h"
#include "app/framework/MoverList.h"
#include "app/report/ReportPreview.h"

#include <QListWidget>
#include <QPushButton>

using namespace gk;
using app::CodeListForm;
using app::NavButton;
using gk::test::CodeListFixture;

namespace {

// The rows of a table, as "field=value" pairs, for a code list's new row.
void fill(CodeListForm* form, const QStringList& assignments)
{
    for (const QString& a : assignments) {
        const QString field = a.section(u'=', 0, 0);
        // Takes everything after the first '=', so a value may itself contain that sign;
        // "sto_up=3" gives the field sto_up and the value 3.
        const QString value = a.section(u'=', 1);
        // A combo box gets its value by choice and other widgets by typing, so callers need not
        // know which kind a field has.
        if (qobject_cast<QComboBox*>(form->fieldWidget(field)))
            test::choose(form, field, value);
        else
            test::enter(form, field, value);
    }
}

// Reads one field of every row the cursor visits, in the given order, through another station's
// workspace. The result is therefore what has been stored, not what a form still buffers. The loop
// stops when first or next returns false, so a table without rows gives an empty list.
QStringList storedKeys(const CodeListFixture& fx, const QString& db, const QString& table, const QString& order,
                       const QString& field)
{
    QStringList keys;
    fx.asAnotherStation(db, [&](engine::Workspace& ws) {
        engine::Cursor c(ws, db, table);
        c.setOrder(order);
        for (bool on = c.first(); on; on = c.next())
            keys << c.text(field).trimmed();
    });
    return keys;
}

// Walks all subwindows and keeps those whose widget is a report preview; the code list form is a
// subwindow too and drops out at the cast.
QList<app::reports::ReportPreview*> previews(CodeListFixture& fx)
{
    QList<app::reports::ReportPreview*> found;
    for (QMdiSubWindow* sub : fx.shell.main.workspace()->subWindowList())
        if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget()))
            found << p;
    return found;
}

} // namespace

class CodeListTest : public QObject {
    Q_OBJECT
private slots:
    void openedThroughTheRegistry_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::newRow("SISTM") << "SISTM" << "Šifrant stroškovnih mest";
        QTest::newRow("SIVALU") << "SIVALU" << "Šifrant valute";
        QTest::newRow("SIOBDO") << "SIOBDO" << "Šifrant obdobja";
        QTest::newRow("SISIKOPL") << "SISIKOPL" << "Sintetični kontni plan";
        QTest::newRow("SIUPOR") << "SIUPOR" << "Uporabniki";
        QTest::newRow("SIPART shows the first partner's name") << "SIPART" << "ALPINA TRGOVINA D.O.O.";
    }
    void openedThroughTheRegistry()
    {
        QFETCH(QString, form);
        QFETCH(QString, caption);
        CodeListFixture fx;
        CodeListForm* f = fx.open(form);
        QVERIFY(f);
        QCOMPARE(fx.shell.main.workspace()->subWindowList().size(), 1);
        QCOMPARE(fx.shell.main.workspace()->activeSubWindow()->widget(), f);
        QCOMPARE(f->windowTitle(), caption);
        QCOMPARE(f->pages()->tabText(0), QString("Vnos"));
        QCOMPARE(f->pages()->tabText(1), QString("Pregled"));
        QCOMPARE(f->pages()->tabText(2), QString("Izpisi"));
        // Browsing: the fields are disabled and show the first row; the toolbar offers its defaults.
        // SIPART's code is a lookup, usable while browsing.
        QCOMPARE(f->codeEdit()->isEnabled(), form == "SIPART");
        QVERIFY(!f->codeEdit()->text().isEmpty());
        QCOMPARE(fx.shell.buttonStates(), QString("111111100011"));
        QVERIFY(f->izpisButton()->isEnabled());
    }

    // onlyDeleted plants a row marked deleted that holds the code, to show whether the form still
    // treats that code as taken. The refused column holds the expected outcome, which is true for
    // every row here but the last.
    void duplicateCodeRefused_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("onlyDeleted");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("refused");
        const QStringList none;
        // Extra fields typed along with the code for SIUPOR; the other forms are saved with the
        // code alone.
        const QStringList user{"sto_up=3", "ges_up=GESLO"};
        QTest::newRow("SIUPOR") << "SIUPOR" << "SIFRANTI" << "UPOR" << "ADM" << false << user << true;
        QTest::newRow("SIUPOR, deleted") << "SIUPOR" << "SIFRANTI" << "UPOR" << "DEL" << true << user << true;
        QTest::newRow("SISIKOPL") << "SISIKOPL" << "GK" << "SIKOPL" << "100" << false << none << true;
        QTest::newRow("SISIKOPL, deleted") << "SISIKOPL" << "GK" << "SIKOPL" << "DEL" << true << none << true;
        QTest::newRow("SISTM") << "SISTM" << "SIFRANTI" << "STM" << "01" << false << none << true;
        QTest::newRow("SISTM, deleted") << "SISTM" << "SIFRANTI" << "STM" << "DEL" << true << none << true;
        QTest::newRow("SIVALU") << "SIVALU" << "SIFRANTI" << "VALU" << "08" << false << none << true;
        QTest::newRow("SIVALU, deleted") << "SIVALU" << "SIFRANTI" << "VALU" << "DEL" << true << none << true;
        QTest::newRow("SIOBDO, counted") << "SIOBDO" << "GK" << "OBDO" << "01" << false << none << true;
        // Periods are counted without the rows marked deleted.
        QTest::newRow("SIOBDO, deleted") << "SIOBDO" << "GK" << "OBDO" << "DL" << true << none << false;
    }
    void duplicateCodeRefused()
    {
        QFETCH(QString, form);
        QFETCH(QString, db);
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(bool, onlyDeleted);
        QFETCH(QStringList, others);
        QFETCH(bool, refused);
        CodeListFixture fx;
        if (onlyDeleted)
            fx.asAnotherStation(db, [&](engine::Workspace& ws) {
                engine::Cursor c(ws, db, table);
                const QString codeField = c.def().fields.first().name;
                QList<engine::Value> row = engine::blankRow(c.def());
                // Relies on the code being the first field of the table, which the check of the
                // sif_ prefix below confirms.
                row[0] = code;
                c.appendRow(row);
                // appendRow leaves the cursor on the new row, so this marks the row just planted.
                c.deleteRow();
                QCOMPARE(codeField.left(4), QString("sif_"));
            });
        CodeListForm* f = fx.open(form);
        QVERIFY(f);
        const QString codeField = f->setup().codeField;
        test::clickTool(fx, NavButton::New);
        test::enter(f, codeField, code);
        fill(f, others);
        // Save is clicked from Pregled on purpose: a refusal has to bring Vnos back to the front,
        // or the code field could not show the focus checked below.
        test::clickTab(f->pages(), CodeListForm::PregledPage);
        test::clickTool(fx, NavButton::Save);
        if (!refused) {
            QVERIFY(fx.prompter().shown.isEmpty());
            QVERIFY(!f->isEditing());
            // The count leaves out the row marked deleted, so the 1 is the row just saved.
            QCOMPARE(fx.storedCount(db, table, codeField, code), 1);
            return;
        }
        QCOMPARE(fx.prompter().shown.size(), 1);
        const auto& box = fx.prompter().shown.first();
        QCOMPARE(box.kind, QString("message"));
        QCOMPARE(box.title, QString("Napaka"));
        QCOMPARE(box.text, QString("Šifra že obstaja"));
        QCOMPARE(box.icon, app::Icon::Stop);
        QVERIFY(f->isEditing());
        QCOMPARE(f->pages()->currentIndex(), CodeListForm::VnosPage);
        QCOMPARE(QApplication::focusWidget(), f->codeEdit());
        // The refused code stays in the field, ready to be corrected.
        QCOMPARE(f->codeEdit()->text(), code);
        // Either way nothing was added: a code held only by a deleted row counts 0, and a code in
        // use still counts its one original row.
        QCOMPARE(fx.storedCount(db, table, codeField, code), onlyDeleted ? 0 : 1);
    }

    // Each data row fills in something other than the code, so the message and the focus can only
    // come from the missing code. The wording differs between the forms, hence the text column.
    void requiredFieldsInOrder_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("focus");
        QTest::newRow("SIUPOR") << "SIUPOR" << QStringList{"naz_up=NOVI"} << "Šifra uporabnika je obvezen podatek"
                                << "sif_up";
        QTest::newRow("SISIKOPL") << "SISIKOPL" << QStringList{"naz_sikon=NOVI", "bs=A01"}
                                  << "Šifra Konta je obvezen podatek" << "sif_sikon";
        QTest::newRow("SISTM") << "SISTM" << QStringList{"naz_sm=NOVO"} << "Šifra je obvezna" << "sif_sm";
        QTest::newRow("SIVALU") << "SIVALU" << QStringList{"naz_va=NOVA", "dni_va=10"} << "Šifra je obvezna"
                                << "sif_va";
        QTest::newRow("SIOBDO") << "SIOBDO" << QStringList{"naz_ob=TRINAJSTI"} << "Šifra je obvezna" << "sif_ob";
    }
    void requiredFieldsInOrder()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, fields);
        QFETCH(QString, text);
        QFETCH(QString, focus);
        CodeListFixture fx;
        CodeListForm* f = fx.open(form);
        test::clickTool(fx, NavButton::New);
        fill(f, fields);
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().texts(), QStringList{text});
        QCOMPARE(fx.prompter().shown.first().title, QString("Napaka"));
        QCOMPARE(fx.prompter().shown.first().icon, app::Icon::Stop);
        QVERIFY(f->isEditing());
        // This differs from the string expected while browsing in openedThroughTheRegistry: after
        // the refusal the toolbar is still set for editing.
        QCOMPARE(fx.shell.buttonStates(), QString("000000010100"));
        QCOMPARE(QApplication::focusWidget(), f->fieldWidget(focus));
    }

    void undoOfANewRowReturnsToTheRowBefore()
    {
        CodeListFixture fx;
        CodeListForm* f = fx.open("SISTM");
        // Moves off the first row, so that a return to 02 can be told from a fall back to the
        // start of the table.
        test::clickTool(fx, NavButton::Next);
        QCOMPARE(f->codeEdit()->text(), QString("02"));
        test::clickTool(fx, NavButton::New);
        QVERIFY(f->codeEdit()->isEnabled());
        QVERIFY(f->codeEdit()->text().isEmpty());
        test::enter(f, "sif_sm", "09");
        test::clickTool(fx, NavButton::Undo);
        QVERIFY(!f->isEditing());
        QVERIFY(!f->codeEdit()->isEnabled());
        QCOMPARE(f->codeEdit()->text(), QString("02"));
        // The form showing 02 again is not enough; the abandoned row must not have been left in
        // the table either.
        QCOMPARE(fx.storedCount("SIFRANTI", "STM", "sif_sm", "09"), 0);
    }

    void urediKeepsTheCodeAndStoresTheEdit()
    {
        CodeListFixture fx;
        CodeListForm* f = fx.open("SIVALU");
        test::clickTool(fx, NavButton::Uredi);
        QVERIFY(f->isEditing());
        // The code identifies the row, so Uredi leaves it locked and opens the other fields, such
        // as naz_va.
        QVERIFY(!f->codeEdit()->isEnabled());
        QVERIFY(f->fieldWidget("naz_va")->isEnabled());
        test::enter(f, "naz_va", "TAKOJ");
        test::enter(f, "dni_va", "0"); // a term of no days is a term
        test::clickTool(fx, NavButton::Save);
        QVERIFY(fx.prompter().shown.isEmpty());
        QVERIFY(!f->isEditing());
        QCOMPARE(fx.stored("SIFRANTI", "VALU", "sif_va", "08", "naz_va").toText().trimmed(), QString("TAKOJ"));
        QVERIFY(fx.stored("SIFRANTI", "VALU", "sif_va", "08", "dni_va").toDecimal().isZero());
    }

    // Two stations change the same field of row 01. The later save is refused and must lose
    // neither text: the first change stays in the table, and the typed one stays in the form until
    // Undo.
    void aConflictKeepsWhatWasTyped()
    {
        CodeListFixture fx;
        CodeListForm* f = fx.open("SISTM");
        test::clickTool(fx, NavButton::Uredi);
        test::enter(f, "naz_sm", "NOVO");
        // The order makes the conflict: the other station writes after Uredi has begun the edit
        // and before Save tries to store it.
        fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
            engine::Cursor stm(ws, "SIFRANTI", "STM");
            stm.setOrder("sif_sm");
            QVERIFY(stm.seek({"01"}));
            stm.setValue("naz_sm", "DRUGO");
        });
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(fx.prompter().shown.size(), 1);
        QCOMPARE(fx.prompter().shown.first().title, QString("Napaka"));
        QVERIFY(fx.prompter().shown.first().text.contains("druga delovna postaja"));
        QVERIFY(f->isEditing());
        QCOMPARE(qobject_cast<QLineEdit*>(f->fieldWidget("naz_sm"))->text(), QString("NOVO"));
        // The refused save wrote nothing over the other station's value.
        QCOMPARE(fx.stored("SIFRANTI", "STM", "sif_sm", "01", "naz_sm").toText().trimmed(), QString("DRUGO"));
        test::clickTool(fx, NavButton::Undo);
        // Undo reads the row again, so the field shows what was stored in the meantime and not the
        // text it held when editing began.
        QCOMPARE(qobject_cast<QLineEdit*>(f->fieldWidget("naz_sm"))->text(), QString("DRUGO"));
    }

    void aSavedRowShowsInTheOverview()
    {
        CodeListFixture fx;
        CodeListForm* f = fx.open("SISTM");
        // Showing the page once before the save matters: the later count then proves that a grid
        // already filled picks up the new row.
        test::clickTab(f->pages(), CodeListForm::PregledPage);
        QCOMPARE(f->overviewModel()->rowCount(), 3);
        test::clickTool(fx, NavButton::New);
        // 00 sorts before 01, so the new row has to appear at index 0, which tests the order of
        // the grid as well as its row count.
        test::enter(f, "sif_sm", "00");
        test::enter(f, "naz_sm", "NABAVA");
        test::clickTool(fx, NavButton::Save);
        test::clickTab(f->pages(), CodeListForm::PregledPage);
        QCOMPARE(f->overviewModel()->rowCount(), 4);
        QCOMPARE(f->overviewModel()->index(0, 1).data().toString(), QString("NABAVA"));
        QCOMPARE(f->overviewModel()->headerData(0, Qt::Horizontal).toString(), QString("Šifra"));
    }

    // order is the index the rows are read in, and listed is the field the mover shows. The two
    // differ for SIUPOR and SIPART, which list names but keep them in code order. For SIUPOR the
    // added row AAA, ZADNJI belongs before ADM, ADMINISTRATOR by code and after it by name, so a
    // list sorted by name would fail.
    void theMoverIsFilledEachTimeThePageIsShown_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("added"); // field, value, field, value
        QTest::newRow("SISTM, codes") << "SISTM" << "SIFRANTI" << "STM" << "sif_sm" << "sif_sm"
                                      << QStringList{"sif_sm", "00", "naz_sm", "NABAVA"};
        QTest::newRow("SIOBDO, codes") << "SIOBDO" << "GK" << "OBDO" << "sif_ob" << "sif_ob"
                                       << QStringList{"sif_ob", "13", "naz_ob", "ZAKLJUČEK"};
        QTest::newRow("SIUPOR, names") << "SIUPOR" << "SIFRANTI" << "UPOR" << "sif_up" << "naz_up"
                                       << QStringList{"sif_up", "AAA", "naz_up", "ZADNJI"};
        QTest::newRow("SIPART, names in code order") << "SIPART" << "SIFRANTI" << "PART" << "sif_pp" << "naz_pp"
                                                     << QStringList{"sif_pp", "0", "naz_pp", "ZZ PRVI PO ŠIFRI"};
    }
    void theMoverIsFilledEachTimeThePageIsShown()
    {
        QFETCH(QString, form);
        QFETCH(QString, db);
        QFETCH(QString, table);
        QFETCH(QString, order);
        QFETCH(QString, listed);
        QFETCH(QStringList, added);
        CodeListFixture fx;
        CodeListForm* f = fx.open(form);
        test::clickTab(f->pages(), CodeListForm::IzpisiPage);
        const QStringList before = storedKeys(fx, db, table, order, listed);
        QVERIFY(!before.isEmpty());
        QCOMPARE(f->mover()->source(), before);
        // Moving everything across empties the source, so the second showing has to bring back the
        // moved entries as well as add the new one.
        test::clickButton(f->mover()->addAllButton());
        QVERIFY(f->mover()->source().isEmpty());
        // The page has to be left, since it is showing it again that refills the mover.
        test::clickTab(f->pages(), CodeListForm::VnosPage);
        fx.asAnotherStation(db, [&](engine::Workspace& ws) {
            engine::Cursor c(ws, db, table);
            QList<engine::Value> row = engine::blankRow(c.def());
            // The fields are looked up by name, so the data rows do not depend on where a column
            // stands in the table.
            row[c.def().fieldIndex(added[0])] = added[1];
            row[c.def().fieldIndex(added[2])] = added[3];
            c.appendRow(row);
        });
        test::clickTab(f->pages(), CodeListForm::IzpisiPage);
        const QStringList after = storedKeys(fx, db, table, order, listed);
        QCOMPARE(after.size(), before.size() + 1);
        // added alternates field and value, so the value follows its field name. For SIUPOR,
        // naz_up is at 2 and the value at 3 is ZADNJI; for SISTM, sif_sm is at 0 and the value at
        // 1 is 00.
        QVERIFY(after.contains(added[added.indexOf(listed) + 1]));
        QCOMPARE(f->mover()->source(), after);
        QVERIFY(f->mover()->selected().isEmpty());
    }

    // chosen counts from 0, so 1 for SISTM is the second entry, whose printout shows PRODAJA. left
    // is text from a row that is not moved across and must be absent from the page; an empty left
    // skips that check.
    void izpisPreviewsOnlyTheChosenRows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("chosen"); // the entry of the source list moved across
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("left");
        QTest::newRow("SISTM by code") << "SISTM" << 1 << "PRODAJA" << "UPRAVA";
        QTest::newRow("SIVALU by code") << "SIVALU" << 2 << "30 DNI" << "15 DNI";
        QTest::newRow("SIOBDO by code") << "SIOBDO" << 1 << "FEBRUAR" << "JANUAR";
        QTest::newRow("SISIKOPL by code") << "SISIKOPL" << 0 << "V BLAGAJNI" << "NA RAČUNIH";
        QTest::newRow("SIPART by name") << "SIPART" << 1 << "SONČEK" << "ALPINA";
        QTest::newRow("SIUPOR by name") << "SIUPOR" << 0 << "ADMINISTRATOR" << QString(); // the only user
    }
    void izpisPreviewsOnlyTheChosenRows()
    {
        QFETCH(QString, form);
        QFETCH(int, chosen);
        QFETCH(QString, shown);
        QFETCH(QString, left);
        CodeListFixture fx;
        CodeListForm* f = fx.open(form);
        test::clickTab(f->pages(), CodeListForm::IzpisiPage);
        // Pressed first with nothing moved across: no preview opens and no box is shown.
        QTest::mouseClick(f->izpisButton(), Qt::LeftButton);
        QVERIFY(previews(fx).isEmpty());
        QVERIFY(fx.prompter().shown.isEmpty());

        QListWidget* source = f->mover()->sourceList();
        // visualItemRect is in viewport coordinates, so the click goes to the viewport of the
        // list.
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, source->visualItemRect(source->item(chosen)).center());
        test::clickButton(f->mover()->addSelectedButton());
        QTest::mouseClick(f->izpisButton(), Qt::LeftButton);
        // If a box did come up, its text is printed with the failure, which tells why there is no
        // preview.
        QVERIFY2(fx.prompter().shown.isEmpty(), qPrintable(fx.prompter().texts().join(u'|')));
        const QList<app::reports::ReportPreview*> shownPreviews = previews(fx);
        // Exactly one, so the earlier press with nothing chosen has not opened a preview late.
        QCOMPARE(shownPreviews.size(), 1);
        const QString page = shownPreviews.first()->currentPageText();
        QVERIFY2(page.contains(shown), qPrintable(page));
        if (!left.isEmpty())
            QVERIFY(!page.contains(left));
    }
};

GK_FORM_TEST_MAIN(CodeListTest)
#include "CodeList_test.moc"
