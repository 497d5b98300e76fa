// PROMPRE, the ledger review, worked as the bookkeeper works it: the toolbar and the pads'
// keys through the chart of accounts, codes typed into the account field, the chart switched
// off and on; what is read is what the form shows.

#include "DemoSession.h"
#include "MenuInput.h"
#include "UserInput.h"
#include "domain/posting/Document.h"
#include "app/framework/RecordPads.h"
#include "app/framework/WindowPlaces.h"
#include "app/ledger/Prompre.h"
#include "app/ledger/TurnoverChart.h"
#include "app/lookups/LookupField.h"
#include "app/shell/FormRegistry.h"
#include "app/shell/MainMenu.h"
#include "domain/common/Records.h"
#include "domain/installation/Installation.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTableView>
#include <QtTest>

using namespace gk;

namespace {

// The demo session with the main menu, the record pads and the window places added, so that
// PROMPRE can be opened by name and worked by toolbar and keys. gkres is built from dir, a member
// of the base, which therefore exists by then.
struct Demo : test::DemoSession {
    app::FormRegistry forms;
    QString gkres = QDir(dir.path()).filePath("gkres-test.db");
    std::unique_ptr<app::WindowPlaces> places;

    Demo()
    {
        app::registerForms(forms);
        auto* menu = new app::MainMenu(*window, forms);
        app::appendRecordPads(menu->menuBar(), *window);
        domain::createResourceTable(gkres);
        places = std::make_unique<app::WindowPlaces>(gkres);
        window->resize(1366, 720);
        window->show();
    }
    // Opened as the menu opens it.
    app::Prompre* open()
    {
        // The cast gives null if nothing or another form was opened, and then activation is
        // skipped. After closing a form, a test has to take the pointer from a new open() and drop
        // the old one.
        auto* form = qobject_cast<app::Prompre*>(forms.open("PROMPRE", *window));
        if (form)
            test::activate(form);
        return form;
    }
    // Fixture rows, written as another workstation would.
    void addAccount(const QString& code, const QString& name)
    {
        // A workspace of its own, attached to the same file, keeps the row out of the form's
        // cursors; the form sees it when it reads the store.
        engine::Workspace ws("fixture");
        ws.attach(session.sifrantiPath, "SIFRANTI");
        engine::Cursor kopl(ws, "SIFRANTI", "KOPL");
        // The synthetic account is the first three characters of the code: 1100 would get 110, and
        // the added account 110 gets itself.
        domain::appendRecord(kopl, {{"sif_kon", code}, {"naz_kon", name}, {"sif_skon", code.left(3)}});
    }
    // A line as another workstation's journal form stores it: through the store path, so that
    // the turnover kept per account takes it in the same transaction.
    void addLine(const QString& account, std::int64_t debit, std::int64_t credit, const QString& period)
    {
        engine::Workspace ws("fixture");
        ws.attach(session.gkPath, "GK");
        engine::Cursor lines(ws, "GK", "PROMGK");
        engine::Cursor items(ws, "GK", "PROMSA");
        // Buffering is switched on before the append, so the new line waits for storeDocument() to
        // write it. PROMSA is opened because the store takes both cursors; no row is added to it
        // here.
        lines.setBuffering(engine::Buffering::Table);
        items.setBuffering(engine::Buffering::Table);
        const std::int64_t zap = lines.recordCount() + 1;
        // The amounts arrive in hundredths: 99900 is stored as 999,00 and 8000000 as 80.000,00.
        // The sequence number follows on from the lines already present.
        domain::appendRecord(lines, {{"zap_st", engine::Value::integer(zap)},
                                     {"sif_nal", "90"},
                                     {"datum_nal", QDate(2024, 3, 1)},
                                     {"sif_kon", account},
                                     {"sif_protikon", "9000"},
                                     {"debet", engine::Decimal(debit, 2)},
                                     {"kredit", engine::Decimal(credit, 2)},
                                     {"tekst", "POPRAVEK"},
                                     {"sif_ob", period}});
        QVERIFY(domain::storeDocument(ws, items, lines).ok());
    }
};

QString cell(QTableView* grid, int row, int column)
{
    // data() without a role reads the display text, so the tests compare amounts and dates as the
    // grid formats them, not the stored values.
    return grid->model()->index(row, column).data().toString();
}

// Each shown line as "Nalog Konto Protikonto Debet Kredit Tekst", '|' between.
QStringList shownLines(app::Prompre* form)
{
    // Column 0, the line number, and column 2, the date, are left out; the date of the demo line
    // on 1000 changes with the current year. An empty cell leaves two bars side by side:
    // "5|1000|4100||150,00|" has no debit.
    QStringList rows;
    QTableView* grid = form->linesGrid();
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c : {1, 3, 4, 5, 6, 7})
            cells << cell(grid, r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

// In the order debit, credit, balance. The balance field carries no sign: with 0,00 debit and
// 150,00 credit it reads 150,00, so which side is larger has to be seen from the first two.
QStringList totals(app::Prompre* form)
{
    return {form->debitTotal()->text(), form->creditTotal()->text(), form->balanceField()->text()};
}

void typeAccount(app::Prompre* form, const QString& code)
{
    test::typeAndTab(form->kontoField()->textBox(), code);
}

// The lists run in parallel: position i in debit and credit, and the point with x = i in balance,
// belong to periods[i].
struct Series {
    QStringList periods;
    QList<qreal> debit, credit;
    QList<QPointF> balance;
};

// What the chart draws.
Series drawn(app::TurnoverChart* chart)
{
    Series s;
    // Sorts the series by type and label. The bar set called Debet becomes debit and a set with
    // another label becomes credit; of the line series just the one named Saldo counts. The
    // periods come from the category axis, not from the series.
    for (QAbstractSeries* series : chart->chart()->series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                QList<qreal> values;
                for (int i = 0; i < set->count(); ++i)
                    values << set->at(i);
                (set->label() == "Debet" ? s.debit : s.credit) = values;
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(series); line && line->name() == "Saldo") {
            s.balance = line->points();
        }
    }
    for (QAbstractAxis* axis : chart->chart()->axes(Qt::Horizontal))
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            s.periods = categories->categories();
    return s;
}

} // namespace

class PromprTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheFirstAccountWithItsColumnsAndCaptions()
    {
        Demo d;
        app::Prompre* form = d.open();
        QVERIFY(form);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("1000"));
        QCOMPARE(form->nameField()->text(), QString("BLAGAJNA"));
        QCOMPARE(form->syntheticField()->text(), QString("100"));
        QStringList headers;
        for (int c = 0; c < form->linesGrid()->model()->columnCount(); ++c)
            headers << form->linesGrid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Zap.št.", "Nalog", "Datum", "Konto", "Protikonto", "Debet", "Kredit", "Tekst"}));
        for (const char* caption : {"SKUPAJ", "SALDO"}) {
            bool found = false;
            for (QLabel* l : form->findChildren<QLabel*>())
                found = found || (l->text() == caption && l->isVisible());
            QVERIFY2(found, caption);
        }
        // The one line of 1000: its zero debit cell blank, the date in the short format.
        QCOMPARE(shownLines(form), (QStringList{"5|1000|4100||150,00|GOTOVINSKO PLAČILO"}));
        QCOMPARE(cell(form->linesGrid(), 0, 2), QDate(QDate::currentDate().year(), 2, 20).toString("dd.MM.yyyy"));
        // The totals are read, never entered: Tab from the account field never stops on them.
        test::clickInto(form->kontoField()->textBox());
        // The focus is recorded after each of eight Tabs. The check that the grid was reached
        // shows that the focus really moved; without it, the absence of the totals would prove
        // nothing.
        QList<QWidget*> visited;
        for (int i = 0; i < 8; ++i) {
            test::pressTab();
            visited << QApplication::focusWidget();
        }
        QVERIFY(visited.contains(form->linesGrid()));
        for (QLabel* l : {form->debitTotal(), form->creditTotal(), form->balanceField()})
            QVERIFY(!visited.contains(l));
        // The toolbar offers navigation only.
        for (app::NavButton b : {app::NavButton::New, app::NavButton::Uredi, app::NavButton::Delete,
                                 app::NavButton::Tisk, app::NavButton::Save})
            QVERIFY(!d.window->tool()->isButtonEnabled(b));
        QVERIFY(d.window->tool()->isButtonEnabled(app::NavButton::Next));
    }

    void navigationShowsEachAccountsLinesAndTotals()
    {
        Demo d;
        app::Prompre* form = d.open();
        // The keys move through the chart of accounts in code order: F7 next, F8 last, F6
        // previous, F5 first. From 1000 that gives 1100 here, and later 9000, 7600 and 1000 again.
        test::pressKey(form, Qt::Key_F7);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("1100"));
        QCOMPARE(shownLines(form), (QStringList{"1|1100|9000|7.500,00||VPLAČILO OSNOVNEGA KAPITALA",
                                                "4|1100|2200||1.200,00|PLAČILO RAČUNA 101"}));
        QCOMPARE(totals(form), (QStringList{"7.500,00", "1.200,00", "6.300,00"}));
        test::clickToolbar(*d.window, app::NavButton::Next);
        QCOMPARE(form->nameField()->text(), QString("KUPCI V DRŽAVI"));
        QCOMPARE(totals(form), (QStringList{"2.400,00", "0,00", "2.400,00"}));
        test::pressKey(form, Qt::Key_F8);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("9000"));
        // The same entry as under 1100, seen from the other side: account and counter-account
        // change places and the 7.500,00 moves from debit to credit.
        QCOMPARE(shownLines(form), (QStringList{"1|9000|1100||7.500,00|VPLAČILO OSNOVNEGA KAPITALA"}));
        QCOMPARE(totals(form), (QStringList{"0,00", "7.500,00", "7.500,00"}));
        test::pressKey(form, Qt::Key_F6);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("7600"));
        test::pressKey(form, Qt::Key_F5);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("1000"));
        QCOMPARE(totals(form), (QStringList{"0,00", "150,00", "150,00"}));
        QVERIFY(d.prompter.shown.isEmpty());
    }

    // Typed into the account field and left by Tab, a code positions the form.
    void aTypedCodeShowsThatAccount_data()
    {
        // QFETCH finds the columns by name and type, so a change here has to be made in the test
        // too. The shown column lists the amounts in the order of totals().
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("credits exceed debits by 150,00") << "1000" << "BLAGAJNA" << 1
                                                          << QStringList{"0,00", "150,00", "150,00"};
        QTest::newRow("debits exceed credits by 150,00") << "4100" << "STROŠKI STORITEV" << 1
                                                          << QStringList{"150,00", "0,00", "150,00"};
        QTest::newRow("balanced") << "2200" << "DOBAVITELJI V DRŽAVI" << 2
                                  << QStringList{"1.200,00", "1.200,00", "0,00"};
        // 110 begins 1100's code: none of 1100's lines may show.
        QTest::newRow("no lines") << "110" << "NOV KONTO" << 0 << QStringList{"0,00", "0,00", "0,00"};
        // 8888 has a stray line but is not in the chart: no account, nothing summed.
        QTest::newRow("not in the chart") << "8888" << "" << 0 << QStringList{"0,00", "0,00", "0,00"};
    }
    void aTypedCodeShowsThatAccount()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(QStringList, shown);
        Demo d;
        // Both rows are written before the form opens. The 8888 line carries 999,00, so a sum that
        // took it in would show up against the expected 0,00.
        d.addAccount("110", "NOV KONTO");
        d.addLine("8888", 99900, 0, "03");
        app::Prompre* form = d.open();
        // The form opens on 1000, so without this move the row for 1000 would pass even if typing
        // did nothing.
        test::pressKey(form, Qt::Key_F8); // from elsewhere in the chart
        typeAccount(form, code);
        QCOMPARE(form->kontoField()->textBox()->text(), code);
        QCOMPARE(form->nameField()->text(), name);
        QCOMPARE(form->linesGrid()->model()->rowCount(), lines);
        QCOMPARE(totals(form), shown);
        for (int r = 0; r < lines; ++r)
            QCOMPARE(cell(form->linesGrid(), r, 3), code);
        QVERIFY(d.prompter.shown.isEmpty());
    }

    void navigationGoesOnFromTheAccountTyped()
    {
        Demo d;
        app::Prompre* form = d.open();
        typeAccount(form, "2600");
        QCOMPARE(form->nameField()->text(), QString("OBRAČUNANI DDV"));
        test::clickToolbar(*d.window, app::NavButton::Next);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("4000"));
        QCOMPARE(shownLines(form), (QStringList{"2|4000|2200|1.000,00||MATERIAL PO RAČUNU 101"}));
        test::clickToolbar(*d.window, app::NavButton::Previous);
        test::clickToolbar(*d.window, app::NavButton::Previous);
        QCOMPARE(form->kontoField()->textBox()->text(), QString("2200"));
    }

    void theChartDrawsTheAccountsPeriodsAndFollowsNavigation()
    {
        Demo d;
        app::Prompre* form = d.open();
        QVERIFY(form->chart()->isVisible());
        QVERIFY(form->chartSwitch()->isChecked());
        typeAccount(form, "1100");
        Series s = drawn(form->chart());
        QCOMPARE(s.periods, (QStringList{"01", "02"}));
        // Period 01 has just a debit and 02 just a credit; the empty side is drawn as 0, which
        // keeps the bars aligned. The balance runs on: 7.500 after 01, less 1.200 in 02, leaves
        // 6.300.
        QCOMPARE(s.debit, (QList<qreal>{7500.0, 0.0}));
        QCOMPARE(s.credit, (QList<qreal>{0.0, 1200.0}));
        QCOMPARE(s.balance, (QList<QPointF>{{0, 7500.0}, {1, 6300.0}}));
        // A line of another period moves the balance on (the form reads it as it moves).
        d.addLine("1100", 0, 8000000, "03");
        // F7 leaves for the next account and F6 comes back, which makes the form read 1100 afresh
        // with the stored line.
        test::pressKey(form, Qt::Key_F7);
        s = drawn(form->chart());
        QCOMPARE(s.periods, (QStringList{"01"}));
        QCOMPARE(s.debit, (QList<qreal>{2400.0}));
        test::pressKey(form, Qt::Key_F6);
        s = drawn(form->chart());
        QCOMPARE(s.periods, (QStringList{"01", "02", "03"}));
        // The 80.000,00 credited in period 03 takes 6.300 to -73.700. The chart keeps the sign,
        // while the balance field shows 73.700,00 without it.
        QCOMPARE(s.balance, (QList<QPointF>{{0, 7500.0}, {1, 6300.0}, {2, -73700.0}}));
        QCOMPARE(totals(form), (QStringList{"7.500,00", "81.200,00", "73.700,00"}));
        typeAccount(form, "8888");
        s = drawn(form->chart());
        QVERIFY(s.periods.isEmpty() && s.debit.isEmpty() && s.balance.isEmpty());
        for (QAbstractAxis* axis : form->chart()->chart()->axes(Qt::Horizontal))
            QVERIFY(!axis->labelsVisible()); // no period of the last account left drawn
        test::pressKey(form, Qt::Key_F5);
        for (QAbstractAxis* axis : form->chart()->chart()->axes(Qt::Horizontal))
            QVERIFY(axis->labelsVisible());
    }

    void aHiddenChartStaysHiddenWhenTheFormOpensAgain()
    {
        Demo d;
        app::Prompre* form = d.open();
        const int shownWidth = form->linesGrid()->width();
        test::clickButton(form->chartSwitch());
        QVERIFY(!form->chartSwitch()->isChecked());
        QVERIFY(!form->chart()->isVisible());
        // The layout gives the freed space to the grid once its events have run, so the width is
        // read after them.
        QApplication::processEvents();
        QVERIFY(form->linesGrid()->width() > shownWidth); // the grid takes the room
        QVERIFY(qobject_cast<QMdiSubWindow*>(form->parentWidget())->close());
        QApplication::processEvents();

        // A new form in the same session: its switch is off because the state was kept outside the
        // form that was closed.
        form = d.open();
        QVERIFY(!form->chartSwitch()->isChecked());
        QVERIFY(!form->chart()->isVisible());
        // Moved while hidden, then shown by its access key: the chart shows the account on screen.
        test::pressKey(form, Qt::Key_F7);
        test::pressKey(form, Qt::Key_G, Qt::AltModifier);
        QVERIFY(form->chartSwitch()->isChecked());
        QVERIFY(form->chart()->isVisible());
        QCOMPARE(drawn(form->chart()).periods, (QStringList{"01", "02"}));
        // The other direction: once the chart has been switched on again, that must be remembered
        // too, not just the hidden state.
        QVERIFY(qobject_cast<QMdiSubWindow*>(form->parentWidget())->close());
        QApplication::processEvents();
        form = d.open();
        QVERIFY(form->chartSwitch()->isChecked());
        QVERIFY(form->chart()->isVisible());
    }

    // Every level may read the ledger: level 1 opens it from the menu "Izpisi".
    void theMenuOpensTheFormAtLevelOne()
    {
        Demo d;
        d.session.sto_up = 1;
        QMenuBar* bar = d.window->menuBar();
        QAction* entry = nullptr;
        // An entry's text may hold an access-key mark and, after a tab, a shortcut; both are cut
        // away before comparing, so "&Pregled glavne knjige" followed by a tab and a key name
        // would match. The pad's own text is compared as it stands.
        for (QAction* pad : bar->actions())
            if (pad->menu() && pad->text() == "Izpisi")
                for (QAction* a : pad->menu()->actions())
                    if (a->text().remove(u'&').section(u'\t', 0, 0) == "Pregled glavne knjige")
                        entry = a;
        test::chooseFromMenu(bar, entry);
        QMdiSubWindow* sub = d.window->workspace()->activeSubWindow();
        QVERIFY(sub && qobject_cast<app::Prompre*>(sub->widget()));
    }
};

// The moc include has to follow the class, as PromprTest with its Q_OBJECT is declared in this
// file.
GK_FORM_TEST_MAIN(PromprTest)
#include "Prompre_test.moc"
