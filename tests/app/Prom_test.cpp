#include "DemoSession.h"
#include "ScriptedPrompter.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/Mpgoto.h"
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
    app::Prom* open()
    {
        auto* form = new app::Prom(*window);
        form->open();
        return form;
    }
    // What another workstation reads.
    std::unique_ptr<engine::Workspace> other() { return app::ledgerWorkspace(*window, "other"); }
    std::int64_t stored(const QString& table)
    {
        auto ws = other();
        engine::Cursor c(*ws, "GK", table);
        return c.count();
    }
    Decimal turnover(const QString& field)
    {
        auto ws = other();
        engine::Cursor prom(*ws, "GK", "PROM");
        prom.first();
        return prom.number(field);
    }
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
    Entry(QString a, QString d, QString c, QString p = {}, QString l = {}, bool ok = true, QString contraAccount = {})
        : account(a), debit(d), credit(c), partner(p), linked(l), accept(ok), contra(contraAccount)
    {
    }
    QString account;
    QString debit;
    QString credit;
    QString partner;
    QString linked;
    bool accept = true;
    QString contra;
};

app::Prom::EntryRunner enter(const Entry& e)
{
    return [e](app::Promvnos& d) {
        if (!e.account.isNull())
            account(d, e.account);
        if (!e.contra.isNull())
            type(d.protikontoField(), e.contra);
        else if (d.protikontoField()->text().isEmpty())
            type(d.protikontoField(), "9000");
        type(d.tekstField(), d.tekstField()->text().isEmpty() ? "TEKST" : d.tekstField()->text());
        if (!e.debit.isNull())
            type(d.debetField(), e.debit);
        if (!e.credit.isNull())
            type(d.kreditField(), e.credit);
        if (!e.partner.isNull())
            partner(d, e.partner);
        if (!e.linked.isNull())
            d.linkedDocumentField()->setText(e.linked);
        if (d.costCentreEnabled())
            d.costCentreList()->setCurrentIndex(1);
        if (e.accept)
            d.zapisi();
    };
}

// Starts a new document with a date and a period.
void startDocument(app::Prom& form, const QString& number)
{
    form.newRecord();
    type(form.documentField(), number);
    type(form.dateField(), QDate(2024, 3, 5).toString(Qt::ISODate));
    form.periodList()->setCurrentIndex(form.periodList()->findData("03"));
    emit form.periodList()->activated(form.periodList()->currentIndex());
}

// Date and period of new lines, as the user last entered them.
void datedHeader(app::Prom& form)
{
    form.workingRecord().setValue("datum_nal", Value(QDate(2024, 3, 5)));
    form.workingRecord().setValue("sif_ob", Value("03"));
}

QString shownDocument(app::Prom& form)
{
    return form.workingRecord().text("sif_nal").trimmed();
}

} // namespace

class PromTest : public QObject {
    Q_OBJECT
private slots:
    void unbalancedDocumentIsRefusedWithTheDifference()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(*form, "6");
        form->setEntryRunner(enter({"1000", "1000", {}, {}, {}}));
        form->dodaj();
        form->setEntryRunner(enter({"9000", {}, "850", {}, {}}));
        form->dodaj();
        QCOMPARE(form->naldebet(), Decimal(100000, 2));
        QCOMPARE(form->nalkredit(), Decimal(85000, 2));
        d.prompter.shown.clear();
        QVERIFY(!form->save());
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 150.00"});
        QCOMPARE(d.prompter.shown[0].title, QString("Napaka"));
        QVERIFY(form->isEditing());
        QCOMPARE(d.stored("PROMGK"), 12);
        // Balanced, it is written: lines numbered on from the whole table.
        form->setEntryRunner(enter({"9000", {}, "150", {}, {}}));
        form->dodaj();
        QVERIFY(form->save());
        QVERIFY(!form->isEditing());
        QCOMPARE(d.stored("PROMGK"), 15);
        auto ws = d.other();
        engine::Cursor lines(*ws, "GK", "PROMGK");
        lines.setFilter({"sif_nal = ?", {Value(engine::fitText("6", 10))}});
        QList<std::int64_t> numbers;
        for (bool more = lines.first(); more; more = lines.next()) {
            numbers << lines.number("zap_st").units();
            QCOMPARE(lines.text("sif_up").trimmed(), QString("ADM"));
        }
        QCOMPARE(numbers, (QList<std::int64_t>{13, 14, 15}));
    }

    void headerMustBeCompleteBeforeALine()
    {
        struct Case {
            QString number, date, period, message;
        };
        const QList<Case> cases{{"", "2024-03-05", "03", "Šifra naloga je obvezen podatek"},
                                {"7", "", "03", "Datum naloga je obvezen podatek"},
                                {"7", "2024-03-05", "", "Šifra obdobja je obvezen podatek"}};
        for (const Case& c : cases) {
            Demo d;
            app::Prom* form = d.open();
            form->newRecord();
            form->workingRecord().setValue("sif_nal", Value(c.number));
            form->workingRecord().setValue("datum_nal", Value(QDate::fromString(c.date, Qt::ISODate)));
            form->workingRecord().setValue("sif_ob", Value(c.period));
            form->refresh();
            bool opened = false;
            form->setEntryRunner([&](app::Promvnos&) { opened = true; });
            form->dodaj();
            QVERIFY(!opened);
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
            d.prompter.shown.clear();
            form->protiknj();
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
            d.prompter.shown.clear();
            QVERIFY(!form->save());
            QCOMPARE(d.prompter.texts(), QStringList{c.message});
        }
    }

    void newLineProposesFromTheCurrentLineWithTheNextNumber()
    {
        Demo d;
        app::Prom* form = d.open();
        form->last(); // document 5, its last line 1000 / 4100 credit 150.00
        QCOMPARE(shownDocument(*form), QString("5"));
        startDocument(*form, "6");
        QString account, contra, text;
        Decimal debit, credit;
        std::int64_t zap = 0;
        form->setEntryRunner([&](app::Promvnos& dlg) {
            account = dlg.kontoField()->text();
            contra = dlg.protikontoField()->text();
            text = dlg.tekstField()->text();
            engine::Cursor& line = form->lines();
            zap = line.number("zap_st").units();
            debit = line.number("debet");
            credit = line.number("kredit");
        });
        form->dodaj();
        QCOMPARE(account, QString("1000"));
        QCOMPARE(contra, QString("4100"));
        QCOMPARE(text, QString("GOTOVINSKO PLAČILO"));
        QCOMPARE(zap, 13);
        QVERIFY(debit.isZero() && credit.isZero());
    }

    void counterLineCrossesTheLineAndKeepsThePartner()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(*form, "6");
        form->setEntryRunner(enter({"1200", "100", {}, "1", "815"}));
        form->dodaj();
        QCOMPARE(form->workingRecord().text("sif_pp").trimmed(), QString("1"));
        QString account, contra, text, partner;
        Decimal debit, credit;
        std::int64_t zap = 0;
        form->setEntryRunner([&](app::Promvnos& dlg) {
            account = dlg.kontoField()->text();
            contra = dlg.protikontoField()->text();
            text = dlg.tekstField()->text();
            partner = dlg.partnerField()->text();
            debit = form->lines().number("debet");
            credit = form->lines().number("kredit");
            zap = form->lines().number("zap_st").units();
        });
        form->protiknj();
        QCOMPARE(account, QString("9000"));
        QCOMPARE(contra, QString("1200"));
        QCOMPARE(text, QString("VPLAČILO OSNOVNEGA KAPITALA")); // proposed to the first line, kept
        QCOMPARE(partner, QString("1"));
        QCOMPARE(debit, Decimal(0, 2));
        QCOMPARE(credit, Decimal(10000, 2));
        QCOMPARE(zap, 14);
    }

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
            d.setAccountFlag("1200", "prenos_ireu", c.issuedEu);
            app::Prom* form = d.open();
            startDocument(*form, "6");
            QList<QList<domain::VatBookEntry>> handed;
            form->setVatBookOpener([&](const QList<domain::VatBookEntry>& books) { handed << books; });
            if (c.counter) {
                // A credit line on the customer's counter-account, crossed into a debit on 1200.
                form->setEntryRunner(enter({"7600", {}, "240", {}, {}, true, "1200"}));
                form->dodaj();
                handed.clear();
                // The user leaves "Konto" on the proposed 1200, so the lookup finds its flags.
                form->setEntryRunner(enter({"1200", {}, {}, "1", "815"}));
                form->protiknj();
            } else {
                form->setEntryRunner(enter(c.entry));
                form->dodaj();
            }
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
            QCOMPARE(names, c.forms);
        }
    }

    void navigationMovesByWholeDocumentsAndStopsAtBothEnds()
    {
        Demo d;
        app::Prom* form = d.open();
        form->first();
        QCOMPARE(shownDocument(*form), QString("1"));
        form->previous();
        QCOMPARE(shownDocument(*form), QString("1"));
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            form->next();
            seen << shownDocument(*form);
        }
        QCOMPARE(seen, (QStringList{"2", "3", "4", "5", "5"}));
        QCOMPARE(form->naldebet(), Decimal(15000, 2));
        QCOMPARE(form->nalkredit(), Decimal(15000, 2));
        seen.clear();
        for (int i = 0; i < 5; ++i) {
            form->previous();
            seen << shownDocument(*form);
        }
        QCOMPARE(seen, (QStringList{"4", "3", "2", "1", "1"}));
        QCOMPARE(form->naldebet(), Decimal(750000, 2));
        form->last();
        QCOMPARE(shownDocument(*form), QString("5"));
        // Go-to makes a line current without changing the document shown.
        form->setGotoRunner([](app::Mpgoto& g) {
            g.setNumber(3);
            g.jump();
        });
        form->gotoRecord();
        QCOMPARE(form->lines().recno(), 3);
        QCOMPARE(shownDocument(*form), QString("5"));
    }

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
        QVERIFY(forms[0]->isVisibleTo(d.window.get()));
        QCOMPARE(d.prompter.shown.size(), 0);
    }

    void controlsFollowTheStateAndTheDocumentNumberIsAlwaysUsable()
    {
        Demo d;
        app::Prom* form = d.open();
        const QList<QWidget*> editingOnly{form->dateField(), form->periodList(), form->dodajButton(),
                                          form->protiknjButton()};
        const auto check = [&](bool editing) {
            QVERIFY(form->documentField()->isEnabled());
            for (QWidget* w : editingOnly)
                QCOMPARE(w->isEnabled(), editing);
            QCOMPARE(form->isEditing(), editing);
        };
        check(false);
        form->newRecord();
        check(true);
        form->undo();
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
        QCOMPARE(lines->index(0, 2).data().toString(), QString("4000"));
        QCOMPARE(lines->index(0, 5).data().toString(), QString()); // no credit: blank
        QCOMPARE(lines->index(2, 5).data().toString(), app::formatAmount(Decimal(120000, 2)));
        QCOMPARE(items->index(0, 3).data().toString().trimmed(), QString("3"));
        QCOMPARE(form->documentDebit()->text(), app::formatAmount(Decimal(120000, 2)));
        QCOMPARE(form->documentCredit()->text(), app::formatAmount(Decimal(120000, 2)));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000, 2)));
    }

    void nalogShowsTheDocumentOfTheCurrentLine()
    {
        Demo d;
        app::Prom* form = d.open();
        form->last();
        form->setGotoRunner([](app::Mpgoto& g) {
            g.setNumber(3); // the first line of document 2
            g.jump();
        });
        form->gotoRecord();
        QCOMPARE(shownDocument(*form), QString("5"));
        form->pregled();
        QCOMPARE(d.prompter.texts(), QStringList{});
        app::reports::ReportPreview* preview = nullptr;
        for (QMdiSubWindow* sub : d.window->workspace()->subWindowList())
            if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget()))
                preview = p;
        QVERIFY(preview);
        const QString page = preview->currentPageText();
        QVERIFY2(page.contains("Nalog: 2"), qPrintable(page));
        QVERIFY(page.contains("MATERIAL PO RAČUNU 101"));
        QVERIFY(page.contains("RAČUN 101 KOVINAR"));
        QVERIFY(!page.contains("GOTOVINSKO"));
        QVERIFY(!page.contains("VPLAČILO"));
    }

    void withoutLinesNavigationShowsNothing()
    {
        Demo d;
        {
            auto ws = d.other();
            engine::Cursor lines(*ws, "GK", "PROMGK");
            while (lines.first())
                lines.deleteRow();
        }
        app::Prom* form = d.open();
        for (auto step : {&app::Prom::first, &app::Prom::next, &app::Prom::previous, &app::Prom::last}) {
            (form->*step)();
            QCOMPARE(shownDocument(*form), QString());
            QVERIFY(form->naldebet().isZero());
            QVERIFY(form->nalkredit().isZero());
            QCOMPARE(form->documentDebit()->text(), QString("0.00"));
        }
    }

    void cancelledDialogLeavesEverythingAsItWas()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(*form, "6");
        form->setEntryRunner(enter({"2200", {}, "300", "3", "77"}));
        form->dodaj();
        // Counted on screen at once, stored with the document.
        const Decimal credit = d.turnover("saldkredit");
        QCOMPARE(credit, Decimal(1245000, 2));
        const QString shownTotal = form->turnoverCredit()->text();
        QCOMPARE(shownTotal, app::formatAmount(Decimal(1245000 + 30000, 2)));
        // Everything typed, then the close box instead of "Zapiši".
        Entry cancelled{"1200", "500", {}, "1", "815"};
        cancelled.accept = false;
        form->setEntryRunner(enter(cancelled));
        form->dodaj();
        form->protiknj();
        QCOMPARE(form->naldebet(), Decimal(0, 2));
        QCOMPARE(form->nalkredit(), Decimal(30000, 2));
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(d.turnover("saldkredit"), credit);
        QCOMPARE(form->turnoverCredit()->text(), shownTotal);
        QCOMPARE(form->workingRecord().text("sif_pp").trimmed(), QString("3"));
        QCOMPARE(form->workingRecord().number("veznidok"), Decimal(77, 0));
        engine::Cursor& items = form->openItems();
        std::int64_t pendingItems = 0;
        const auto buffer = items.snapshot();
        for (const auto& [recno, row] : buffer->pending)
            pendingItems += row.isNew() ? 1 : 0;
        QCOMPARE(pendingItems, 1);
    }

    void undoDropsTheLinesAndRecomputesTheTurnover()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(*form, "6");
        form->setEntryRunner(enter({"1000", "400", {}, {}, {}}));
        form->dodaj();
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000 + 40000, 2)));
        QVERIFY(form->undo());
        QVERIFY(!form->isEditing());
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000, 2));
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000, 2)));
        QCOMPARE(d.stored("PROMGK"), 12);
        QVERIFY(form->naldebet().isZero());
    }

    void turnoverKeepsWhatAnotherStationAdded()
    {
        Demo d;
        app::Prom* form = d.open();
        startDocument(*form, "6");
        {
            auto ws = d.other();
            domain::addToTurnover(*ws, Decimal(5000, 2), Decimal(0, 2));
        }
        form->setEntryRunner(enter({"1000", "100", {}, {}, {}}));
        form->dodaj();
        form->setEntryRunner(enter({"9000", {}, "100", {}, {}}));
        form->dodaj();
        QCOMPARE(form->turnoverDebit()->text(), app::formatAmount(Decimal(1245000 + 5000 + 10000, 2)));
        QVERIFY(form->save());
        QCOMPARE(d.turnover("salddebet"), Decimal(1245000 + 5000 + 10000, 2));
        QCOMPARE(d.turnover("saldkredit"), Decimal(1245000 + 10000, 2));
    }

    void deletedLineWaitsForSaveAndUnbalancesTheDocument()
    {
        Demo d;
        app::Prom* form = d.open();
        datedHeader(*form);
        form->first();
        d.prompter.answers.enqueue(true);
        form->deleteRecord();
        QCOMPARE(d.stored("PROMGK"), 12);
        form->newRecord();
        form->refresh();
        d.prompter.shown.clear();
        QVERIFY(!form->save());
        QCOMPARE(d.prompter.texts(), QStringList{"Saldo naloga je 7500.00"});
        QVERIFY(form->undo());
        QCOMPARE(d.stored("PROMGK"), 12);
    }

    void closingWithAPendingDeletionAsks()
    {
        for (const bool store : {false, true}) {
            Demo d;
            app::Prom* form = d.open();
            datedHeader(*form);
            form->first();
            // Both lines of document 1 go: it stays balanced.
            d.prompter.answers.enqueue(true);
            form->deleteRecord();
            d.prompter.answers.enqueue(true);
            form->deleteRecord();
            d.prompter.shown.clear();
            d.prompter.answers.enqueue(store);
            const bool closed = form->parentWidget()->close();
            QCOMPARE(d.prompter.texts(), QStringList{"Shranim podatke ?"});
            QVERIFY(closed);
            QCOMPARE(d.stored("PROMGK"), store ? 10 : 12);
        }
    }

    void failedStoreKeepsEverythingAndSaysWhy()
    {
        Demo d;
        app::Prom* form = d.open();
        datedHeader(*form);
        form->first();
        form->newRecord();
        d.prompter.answers.enqueue(true);
        form->deleteRecord();
        d.prompter.answers.enqueue(true);
        form->deleteRecord();
        {
            auto ws = d.other();
            engine::Cursor lines(*ws, "GK", "PROMGK");
            QVERIFY(lines.first());
            lines.setValue("tekst", Value("SPREMENJENO DRUGJE"));
        }
        d.prompter.shown.clear();
        QVERIFY(!form->save());
        QCOMPARE(d.prompter.texts(), QStringList{domain::storeConflictMessage()});
        QVERIFY(form->isEditing());
        QVERIFY(form->lines().hasPendingChanges());
        QCOMPARE(d.stored("PROMGK"), 12);
    }
};

QTEST_MAIN(PromTest)
#include "Prom_test.moc"
