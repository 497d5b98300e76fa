/*
 * Works the journal document form and its entry dialog by keyboard and checks what the fields, the
 * buffers and the prompter hold afterwards. Knjizenje builds the main window with its menu and
 * brings the form to a new document with a typed header. A test hands its dialog steps to onEntry
 * first and then presses Alt+D; the steps run inside that key press, so results can be compared
 * right after it. Nothing is saved to the ledger: lines and open items are read from the form's
 * pending buffers.
 */
#include "DemoSession.h"
#include "UserInput.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/RecordPads.h"
#include "app/posting/Prom.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainMenu.h"
#include "engine/Cursor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

using namespace gk;
using engine::Decimal;
using test::clickButton;
using test::clickInto;
using test::pressEnter;
using test::pressKey;
using test::pressTab;
using test::typeAndTab;
using test::typeText;

namespace {

// The demo company as the program runs it: the menu bar with its pads ("DDV" Alt+D, "Pomoč"
// Alt+P), the record pads, and the journal document form open in the main window, a new
// document begun with F3 and its number, date and period typed.
struct Knjizenje : test::DemoSession {
    app::FormRegistry forms;
    app::Prom* form = nullptr;
    int entries = 0; // how often the entry dialog opened

    Knjizenje()
    {
        app::registerForms(forms);
        // The menu's pads must exist, because their access keys compete with those of the form's
        // buttons.
        auto* menu = new app::MainMenu(*window, forms);
        app::appendRecordPads(menu->menuBar(), *window);
        window->show();
        form = new app::Prom(*window);
        form->open();
        // Keys go to the active window, so the form is activated before the first one is sent.
        test::activate(form);
        pressKey(form, Qt::Key_F3);
        typeAndTab(form->documentField(), "6");
        // The short form is typed on purpose: "5.3.24" has to be read as 5 March 2024.
        typeAndTab(form->dateField(), "5.3.24");
        // Tab has brought the cursor to the period; typing chooses in the closed list.
        QTest::keyClicks(form->periodList(), "03");
    }
    // The entry dialog, shown and driven by `act` when it opens.
    void onEntry(std::function<void(app::Promvnos&)> act)
    {
        // The steps are copied into the runner, which is called long after onEntry has returned; a
        // second onEntry replaces it while the count goes on. A failed check inside the steps
        // leaves just the steps, so the dialog is still hidden and the test function continues.
        form->setEntryRunner([this, act](app::Promvnos& d) {
            ++entries;
            d.show();
            test::activate(&d);
            act(d);
            d.hide();
        });
    }
    QStringList messages() const { return prompter.texts(); }
};

// A line on the open-item account 1200 with partner 1 and invoice 815, typed field by field.
void typeOpenItemLine(app::Promvnos& d)
{
    // The account goes first, since it decides whether the partner and linked document fields are
    // open for typing.
    typeAndTab(d.kontoField(), "1200");
    typeAndTab(d.protikontoField(), "7600");
    typeAndTab(d.tekstField(), "RACUN 815");
    typeAndTab(d.debetField(), "1.234,56");
    typeAndTab(d.partnerField(), "1");
    typeAndTab(d.linkedDocumentField(), "815");
}

// The value of `field` in the open items pending in the form's buffer, newest last.
QList<engine::Value> pendingItems(engine::Cursor& items, const char* field)
{
    QList<engine::Value> values;
    // Reads the unsaved rows in the buffer, not the stored table, so it is empty when no item has
    // been entered.
    const auto buffer = items.snapshot();
    const int i = items.def().fieldIndex(QString::fromLatin1(field));
    for (const auto& [key, row] : buffer->pending)
        values << row.current[i];
    return values;
}

} // namespace

class PostingKeysTest : public QObject {
    Q_OBJECT
private slots:
    void headerDateTakesTheShortFormsTyped()
    {
        Knjizenje k;
        // The field shows the date in the display format after Tab, while the working record holds
        // the date itself; both must agree.
        QCOMPARE(k.form->dateField()->text(), app::formatDate(QDate(2024, 3, 5)));
        QCOMPARE(k.form->workingRecord().date("datum_nal"), QDate(2024, 3, 5));
        QVERIFY(k.messages().isEmpty());
    }

    void datesAndAmountsOfTheLineAreReadAsTyped()
    {
        Knjizenje k;
        k.onEntry([&k](app::Promvnos& d) {
            typeOpenItemLine(d);
            QCOMPARE(d.debetField()->text(), QString("1.234,56"));
            // The amount is already in the line's buffer when the field is left, before "Zapiši"
            // is clicked: "1.234,56" is 123456 hundredths.
            QCOMPARE(k.form->lines().number("debet"), Decimal(123456, 2));
            typeAndTab(d.dueDateField(), "14.04.2026");
            QCOMPARE(d.dueDateField()->text(), app::formatDate(QDate(2026, 4, 14)));
            // Typed without a year, so the current one is filled in; the check below builds its
            // expected date the same way.
            typeAndTab(d.durDateField(), "6.3.");
            clickButton(d.zapisiButton());
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(k.entries, 1);
        QVERIFY2(k.messages().isEmpty(), qPrintable(k.messages().join('|')));
        const QList<engine::Value> due = pendingItems(k.form->openItems(), "datum_val");
        // One line on an open-item account gives one pending item.
        QCOMPARE(due.size(), 1);
        QCOMPARE(due.first().toDate(), QDate(2026, 4, 14));
        QCOMPARE(pendingItems(k.form->openItems(), "datum_dur").first().toDate(),
                 QDate(QDate::currentDate().year(), 3, 6));
        QCOMPARE(pendingItems(k.form->openItems(), "debet").first().toDecimal(), Decimal(123456, 2));
    }

    void aDateThatIsNoneIsRefusedWhereItIsTyped()
    {
        Knjizenje k;
        // Noted inside the steps, because the runner hides the dialog as soon as they end.
        bool stayedOpen = false;
        k.onEntry([&](app::Promvnos& d) {
            typeOpenItemLine(d);
            // April has 30 days, so this has the shape of a date but is none.
            typeText(d.dueDateField(), "31.4.");
            pressTab();
            QCOMPARE(k.prompter.shown.size(), 1);
            QCOMPARE(k.prompter.shown.first().title, QString("Napaka"));
            QCOMPARE(k.prompter.shown.first().icon, app::Icon::Stop);
            QVERIFY2(k.messages().first().startsWith("Datum „31.4.“ ni veljaven."), qPrintable(k.messages().first()));
            // The cursor comes back with the whole text selected, so typing again replaces the
            // faulty date.
            QVERIFY(d.dueDateField()->hasFocus());
            QCOMPARE(d.dueDateField()->selectedText(), QString("31.4."));
            // "Zapiši" does not take the field for empty: it refuses the date again.
            clickButton(d.zapisiButton());
            // Lets a close or a focus change queued by the click take effect before the dialog is
            // looked at.
            QCoreApplication::processEvents();
            stayedOpen = d.isVisible();
            QVERIFY(d.dueDateField()->hasFocus());
            QCOMPARE(d.dueDateField()->selectedText(), QString("31.4."));
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(k.entries, 1);
        QVERIFY(stayedOpen);
        // Tab and "Zapiši" each refuse the date; the exact number is left open, but no message of
        // another kind may appear.
        QVERIFY(k.messages().size() >= 2);
        for (const QString& text : k.messages())
            QVERIFY2(text.startsWith("Datum „31.4.“"), qPrintable(text));
        // The other fields of the line were acceptable, so an item here would mean the line was
        // taken without its date.
        QVERIFY(pendingItems(k.form->openItems(), "datum_val").isEmpty());
    }

    void anAmountTooLargeForTheFieldSaysSo()
    {
        Knjizenje k;
        k.onEntry([&](app::Promvnos& d) {
            // Thirteen digits, one more than the field takes before the decimal comma.
            typeText(d.debetField(), "1234567890123");
            pressTab();
            QCOMPARE(k.messages(), QStringList{"Znesek je prevelik: največ 12 mest pred decimalno vejico."});
            QVERIFY(d.debetField()->hasFocus());
            QCOMPARE(d.debetField()->selectedText(), QString("1234567890123"));
            // The refused amount has not reached the line's buffer.
            QVERIFY(k.form->lines().number("debet").isZero());
            typeAndTab(d.debetField(), "-5");
            QCOMPARE(k.form->lines().number("debet"), Decimal(-500, 2)); // a storno
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(k.entries, 1);
    }

    void enterLeavesAFieldLikeTab()
    {
        Knjizenje k;
        k.onEntry([&](app::Promvnos& d) {
            clickInto(d.protikontoField());
            typeText(d.protikontoField(), "7600");
            pressEnter();
            QCOMPARE(QApplication::focusWidget(), d.tekstField());
            QCOMPARE(k.form->lines().text("sif_protikon").trimmed(), QString("7600"));
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(k.entries, 1);
        // In the header too.
        clickInto(k.form->documentField());
        // The dialog is closed by now, so this Enter acts in the form's header and moves from the
        // number to the date.
        pressEnter();
        QCOMPARE(QApplication::focusWidget(), k.form->dateField());
    }

    void accessKeysPressTheFormsButtonsBeforeTheMenusPads()
    {
        Knjizenje k;
        k.onEntry([](app::Promvnos& d) {
            typeAndTab(d.kontoField(), "1000");
            typeAndTab(d.protikontoField(), "9000");
            typeAndTab(d.tekstField(), "GOTOVINA");
            typeAndTab(d.debetField(), "100");
            pressKey(&d, Qt::Key_Z, Qt::AltModifier); // "Zapiši"
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier); // "Dodaj", not the pad "DDV"
        QCOMPARE(k.entries, 1);
        // The typed 100 counts as 100,00, that is 10000 hundredths, so Alt+Z did record the line.
        QCOMPARE(k.form->naldebet(), Decimal(10000, 2));
        QString proposedAccount, proposedCredit;
        k.onEntry([&](app::Promvnos& d) {
            proposedAccount = d.kontoField()->text();
            proposedCredit = d.kreditField()->text();
        });
        pressKey(k.form, Qt::Key_P, Qt::AltModifier); // "Protiknj", not the pad "Pomoč"
        QCOMPARE(k.entries, 2);
        // The counter-line mirrors the first one: 1000 against 9000 with debit 100 leads to
        // account 9000 with credit 100,00.
        QCOMPARE(proposedAccount, QString("9000"));
        QCOMPARE(proposedCredit, QString("100,00"));
    }

    void ctrlUInATextFieldUndoesTheEntry()
    {
        Knjizenje k;
        // Ensures that there is an entry to undo; otherwise the check at the end would hold
        // without any key pressed.
        QVERIFY(k.form->isEditing());
        // A line edit on an X11 desktop claims CTRL+U ("delete the line") before shortcuts;
        // the headless platform binds no such key, so the field is given the binding here.
        struct DesktopLineBinding : QObject {
            // Accepting ShortcutOverride tells Qt that the field wants the key itself, so it would
            // arrive as a key press instead of a shortcut. That press clears the field and is
            // swallowed. If this binding won, the field would be empty and the form still editing.
            bool eventFilter(QObject* o, QEvent* e) override
            {
                const bool ctrlU = (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)
                                   && static_cast<QKeyEvent*>(e)->keyCombination() == (Qt::CTRL | Qt::Key_U);
                if (ctrlU && e->type() == QEvent::ShortcutOverride)
                    e->accept();
                else if (ctrlU)
                    static_cast<QLineEdit*>(o)->clear();
                return ctrlU && e->type() == QEvent::KeyPress;
            }
        } binding;
        // The filter is destroyed before the form, and Qt drops a destroyed filter on its own.
        k.form->documentField()->installEventFilter(&binding);
        clickInto(k.form->documentField());
        typeText(k.form->documentField(), "7");
        pressKey(k.form->documentField(), Qt::Key_U, Qt::ControlModifier);
        QVERIFY(!k.form->isEditing());
        QVERIFY(k.messages().isEmpty());
    }

    void noTwoButtonsOfAFormShareAnAccessKey()
    {
        Knjizenje k;
        QWidget* dialogWindow = nullptr;
        QStringList dialogKeys;
        const auto keysOf = [](QWidget* form) {
            QStringList keys;
            // The search goes through all levels of child widgets, hidden ones included. A text
            // such as "&Dodaj" yields Alt+D; one without an ampersand yields an empty key and is
            // left out.
            for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
                if (const QKeySequence key = QKeySequence::mnemonic(b->text()); !key.isEmpty())
                    keys << key.toString();
            return keys;
        };
        k.onEntry([&](app::Promvnos& d) {
            // Serves as a sign that the dialog opened; the pointer is not used to reach the dialog
            // afterwards.
            dialogWindow = &d;
            dialogKeys = keysOf(&d);
        });
        pressKey(k.form, Qt::Key_D, Qt::AltModifier);
        QVERIFY(dialogWindow);
        // A set drops repeats, so two buttons with Alt+D would give a set of 1 against a list of
        // 2.
        for (const QStringList& keys : {keysOf(k.form), dialogKeys})
            QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        // Two empty lists would pass the comparison above, so one known key must be among those
        // found.
        QVERIFY(keysOf(k.form).contains(QKeySequence(Qt::ALT | Qt::Key_D).toString()));
    }
};

GK_FORM_TEST_MAIN(PostingKeysTest)
#include "PostingKeys_test.moc"
