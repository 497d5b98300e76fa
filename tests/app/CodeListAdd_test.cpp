#include "DemoSession.h"
#include "PostingInput.h"
#include "UserInput.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/Sikopl.h"
#include "app/framework/FormHost.h"
#include "app/framework/Navigation.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"
#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "app/posting/Promvnos.h"
#include "app/shell/FormRegistry.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QtTest>

using namespace gk;

namespace {

// The demo company with the journal document form open and the program's forms registered,
// so that the search dialogs' add buttons open the code lists.
struct Demo : test::DemoSession {
    app::FormRegistry forms;
    app::Prom* form = nullptr;
    Demo()
    {
        app::registerForms(forms);
        form = new app::Prom(*window);
        form->open();
        test::startDocument(*window, *form, "7", "5.3.2024", "03");
    }
    // An account as another workstation reads it.
    QString stored(const QString& code, const QString& field)
    {
        auto ws = app::ledgerWorkspace(*window, "other");
        engine::Cursor c(*ws, "SIFRANTI", "KOPL");
        c.setFilter({"sif_kon = ?", {engine::Value(engine::fitText(code, 10))}});
        return c.hasRow() ? c.value(field).toText().trimmed() : QString();
    }
};

// "..." of the dialog's account field, then "+" in the search it opens; `inHost` works the
// code list that opens.
void addThroughSearch(app::Promvnos& d, const std::function<void(app::FormHost&)>& inHost)
{
    d.kontoLookup()->setSearchRunner([](app::SearchDialog& s) {
        s.show();
        test::activate(&s);
        test::clickButton(s.grid()->addButton());
    });
    d.kontoLookup()->setFormHostRunner([inHost](app::FormHost& h) {
        h.show();
        test::activate(&h);
        inHost(h);
    });
    test::clickButton(d.kontoLookup()->searchButton());
}

// F3 in the hosted chart of accounts, a new open-item account typed and saved with F9.
void typeNewAccount(app::FormHost& h, const QString& code, const QString& name)
{
    auto* sikopl = qobject_cast<app::Sikopl*>(h.form());
    QVERIFY(sikopl);
    test::pressKey(h.form(), Qt::Key_F3);
    QVERIFY(sikopl->konto()->textBox()->hasFocus());
    test::typeAndTab(sikopl->konto()->textBox(), code);
    QVERIFY(sikopl->isEditing());
    test::typeAndTab(qobject_cast<QLineEdit*>(sikopl->fieldWidget("naz_kon")), name);
    test::chooseByKeys(sikopl->syntheticList(), "120");
    // The box itself is clicked: the row is wider than its box and caption.
    QCheckBox* openItems = sikopl->flagBox("kontosaldakonto");
    QTest::mouseClick(openItems, Qt::LeftButton, {}, QPoint(6, openItems->height() / 2));
    QVERIFY(openItems->isChecked());
    test::pressKey(h.form(), Qt::Key_F9);
    QVERIFY(!sikopl->isEditing());
}

} // namespace

class CodeListAddTest : public QObject {
    Q_OBJECT
private slots:
    // "Vnos prometa" → "..." of Konto → "+": the chart of accounts opens over the modal
    // dialog and takes keys at once; the account saved there comes into Konto, and the
    // groups follow it.
    void anAccountAddedFromTheEntryDialogComesIntoItsField()
    {
        Demo demo;
        demo.prompter.answers.enqueue(true); // "Želiš dodati zapis ?"
        bool hosted = false;
        bool keyed = false;
        demo.form->setEntryRunner([&](app::Promvnos& d) {
            d.show();
            test::activate(&d);
            addThroughSearch(d, [&](app::FormHost& h) {
                hosted = h.isModal() && h.isVisible() && qobject_cast<app::Sikopl*>(h.form());
                typeNewAccount(h, "1250", "KUPCI V TUJINI");
                keyed = true;
                test::pressKey(h.form(), Qt::Key_Escape);
                QVERIFY(!h.isVisible());
            });
            QCOMPARE(d.kontoField()->text(), QString("1250"));
            QCOMPARE(d.kontoName()->text(), QString("KUPCI V TUJINI"));
            QVERIFY(d.openItemGroupEnabled());
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.kontoField()));
            d.reject();
        });
        test::clickButton(demo.form->dodajButton());
        QVERIFY(hosted);
        QVERIFY(keyed);
        QCOMPARE(demo.prompter.texts(), QStringList{"Želiš dodati zapis ?"});
        QCOMPARE(demo.stored("1250", "naz_kon"), QString("KUPCI V TUJINI"));
        QCOMPARE(demo.stored("1250", "kontosaldakonto"), QString("T"));
        // The code list lived in its own window only: no child window was left behind.
        QCOMPARE(demo.window->workspace()->subWindowList().size(), 1);
    }

    // The hosted form keeps its window while it is editing, and what it did not store does not
    // come into the field.
    void theHostStaysOpenWhileEditingAndNothingStoredLeavesTheField()
    {
        Demo demo;
        demo.prompter.answers.enqueue(true);
        demo.form->setEntryRunner([&](app::Promvnos& d) {
            d.show();
            test::activate(&d);
            test::typeAndTab(d.kontoField(), "1000");
            addThroughSearch(d, [&](app::FormHost& h) {
                auto* sikopl = qobject_cast<app::Sikopl*>(h.form());
                QVERIFY(sikopl);
                test::pressKey(h.form(), Qt::Key_F3);
                test::typeAndTab(sikopl->konto()->textBox(), "1260");
                QVERIFY(sikopl->isEditing());
                test::pressKey(h.form(), Qt::Key_Escape);
                QVERIFY(h.isVisible());
                QCOMPARE(demo.prompter.shown.last().title, QString("Napaka"));
                // Undo by its key, then the window closes.
                test::pressKey(h.form(), Qt::Key_U, Qt::ControlModifier);
                QVERIFY(!sikopl->isEditing());
                test::pressKey(h.form(), Qt::Key_Escape);
                QVERIFY(!h.isVisible());
            });
            QCOMPARE(d.kontoField()->text(), QString("1000"));
            d.reject();
        });
        test::clickButton(demo.form->dodajButton());
        QVERIFY(demo.stored("1260", "sif_kon").isEmpty());
    }
};

GK_FORM_TEST_MAIN(CodeListAddTest)
#include "CodeListAdd_test.moc"
