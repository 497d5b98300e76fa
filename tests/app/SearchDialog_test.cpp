/*
 * Drives the search dialogs for accounts, partners and articles with simulated keys and clicks,
 * and checks which row a typed text lands on, how the list is ordered and what code the dialog
 * hands back. A data row names the dialog, specNamed turns the name into its spec, and DialogRun
 * shows it over a shell with the articles already stored. Keys then go to the search box or the
 * list, and the current row's code is read back through the grid. Other tests use a shell
 * directly, to fill a large list or to open the dialog from a form's field. Codes come padded with
 * blanks, so they are trimmed before comparing except where the padding itself is checked.
 */
#include "LookupFixture.h"
#include "app/framework/RecordPads.h"
#include "app/lookups/CodeListForms.h"
#include "app/lookups/SearchListModel.h"
#include "app/shell/FormRegistry.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>

using namespace gk;
using app::SearchDialog;
using gk::test::listedCodes;
using gk::test::LookupShell;
using gk::test::showDialog;

namespace {

// Falls through to the article spec for a name other than the first two, so a misspelt name in a
// data row would run against articles instead of failing.
app::SearchSpec specNamed(const QString& name)
{
    return name == "ISCI_KON" ? app::isciKonSpec() : name == "ISCI_PP" ? app::isciPpSpec() : app::isciArSpec();
}

// Articles beside the demo company's accounts and partners: active ones in name order
// ČOKOLADA, MATICA, SIR, VIJAK, and an inactive PODLOŽKA the dialog never lists.
void addArticles(const test::Installation& inst)
{
    using engine::Decimal;
    // Decimal takes the digits and the number of decimals: Decimal(123450, 2) is 1234.50 and
    // Decimal(990, 2) is 9.90. By retail price the active articles run 0001 (0.00), 5901234123457
    // (1.50), 0002 (9.90), 2123456 (1200.00), an order unlike those by name and by code, so a
    // search in the wrong order lands on another row. Only 0002 has a picture, which the last
    // column of the list shows as a check mark.
    inst.append("ARTI", {{{"sif_ar", "0001"}, {"naz_ar", "VIJAK M6"}, {"veljaven_ar", true},
                          {"pcena_ar", Decimal(123450, 2)}, {"mpcena_ar", Decimal(0, 2)}},
                         {{"sif_ar", "0002"}, {"naz_ar", "MATICA M6"}, {"veljaven_ar", true},
                          {"pcena_ar", Decimal(50, 2)}, {"mpcena_ar", Decimal(990, 2)}, {"slika_ar", "mala.png"}},
                         {{"sif_ar", "0003"}, {"naz_ar", "PODLOŽKA"}, {"veljaven_ar", false}},
                         {{"sif_ar", "2123456"}, {"naz_ar", "SIR EDAMEC"}, {"veljaven_ar", true}, {"vnos_teze", true},
                          {"mpcena_ar", Decimal(120000, 2)}},
                         {{"sif_ar", "5901234123457"}, {"naz_ar", QString::fromUtf8("ČOKOLADA")}, {"veljaven_ar", true},
                          {"mpcena_ar", Decimal(150, 2)}}});
}

// One dialog shown over a fresh shell. The member order matters: members are destroyed in reverse,
// so the dialog goes before the shell whose main window is its parent.
struct DialogRun {
    LookupShell shell;
    std::unique_ptr<SearchDialog> dialog;

    explicit DialogRun(const QString& name)
    {
        // Stored before the dialog is built, so its list finds the articles from the start.
        addArticles(shell.installation);
        dialog = std::make_unique<SearchDialog>(specNamed(name), shell.installation.sifrantiPath, shell.session.sto_up, &shell.main);
        showDialog(*dialog);
    }
    app::SearchGrid& grid() { return *dialog->grid(); }
    // Empty when no row is current, which is how the tests recognise a search past the last row.
    QString current() { return grid().currentCode().trimmed(); }
    void press(int key) { QTest::keyClick(grid().searchBox(), Qt::Key(key)); }
};

} // namespace

class SearchDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The expectations use Slovenian number forms: 9,90 is typed as a price and 1.234,50 is read
    // from the list.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia)); }

    // A search lands on the first row at or after the typed text in the current order, and on none
    // when the text sorts after the last one. Without a key pressed, accounts are searched by
    // code, partners and articles by name. For example, no account begins with 13, so the next
    // one, 1600, is found, while 95 lies beyond 9000 and leaves no current row.
    void incrementalSearch_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key"); // pressed before typing; 0 for none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: past the last row
        QTest::newRow("account: a code's beginning") << "ISCI_KON" << 0 << "12" << "1200";
        QTest::newRow("account: one digit") << "ISCI_KON" << 0 << "1" << "1000";
        QTest::newRow("account: none begins so, the next") << "ISCI_KON" << 0 << "13" << "1600";
        QTest::newRow("account: past every code") << "ISCI_KON" << 0 << "95" << "";
        QTest::newRow("account: blanks around the text") << "ISCI_KON" << 0 << "  22 " << "2200";
        QTest::newRow("account by name, typed in small letters") << "ISCI_KON" << int(Qt::Key_F6) << "ku" << "1200";
        QTest::newRow("account by name with a Slovenian letter") << "ISCI_KON" << int(Qt::Key_F6) << "stroš"
                                                                 << "4000";
        QTest::newRow("account by synthetic account") << "ISCI_KON" << int(Qt::Key_F7) << "41" << "4100";
        QTest::newRow("partner by name") << "ISCI_PP" << 0 << "GRA" << "4";
        QTest::newRow("partner by name, the next") << "ISCI_PP" << 0 << "L" << "5";
        QTest::newRow("partner by name, past the end") << "ISCI_PP" << 0 << "Z" << "";
        QTest::newRow("partner by code") << "ISCI_PP" << int(Qt::Key_F6) << "3" << "3";
        QTest::newRow("partner by address") << "ISCI_PP" << int(Qt::Key_F7) << "OBR" << "3";
        QTest::newRow("partner by place") << "ISCI_PP" << int(Qt::Key_F8) << "L" << "4";
        // PODLOŽKA is the one name beginning with PO, but it is inactive, so the search goes on to
        // the next active name, SIR EDAMEC.
        QTest::newRow("article by name skips an inactive one") << "ISCI_AR" << 0 << "PO" << "2123456";
        QTest::newRow("article by code") << "ISCI_AR" << int(Qt::Key_F6) << "59" << "5901234123457";
        // Prices are compared as numbers, not as text: no article costs 10,00, and the next one up
        // from there costs 1200,00.
        QTest::newRow("article by retail price, the next") << "ISCI_AR" << int(Qt::Key_F8) << "10" << "2123456";
        QTest::newRow("article by retail price, exact") << "ISCI_AR" << int(Qt::Key_F8) << "9,90" << "0002";
        // X is no price, so the search does not move. The row stays on ČOKOLADA, the first by
        // name, which was current before F8 changed the order.
        QTest::newRow("article by retail price, no number stays") << "ISCI_AR" << int(Qt::Key_F8) << "X" << "5901234123457";
    }
    void incrementalSearch()
    {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        DialogRun run(dialog);
        // Pressed before typing, because the text is looked up in the order current at that
        // moment.
        if (key)
            run.press(key);
        test::typeText(run.grid().searchBox(), typed);
        QCOMPARE(run.current(), expected);
        // Holds both ways: no row is current exactly when no code is expected, so a blank code on
        // an existing row would not pass as a miss.
        QCOMPARE(run.grid().currentRow() < 0, expected.isEmpty());
    }

    void eachKeystrokeMovesTheList()
    {
        DialogRun run("ISCI_KON");
        QStringList seen;
        // The comma joins the key press and the reading, so the row is recorded after each single
        // character: 2 finds 2200, 26 moves on to 2600 and 260 stays there. Two Backspaces leave 2
        // again, and the list goes back to 2200.
        for (QChar c : QString("260"))
            QTest::keyClick(run.grid().searchBox(), c.toLatin1()), seen << run.current();
        QCOMPARE(seen, (QStringList{"2200", "2600", "2600"}));
        QTest::keyClick(run.grid().searchBox(), Qt::Key_Backspace);
        QTest::keyClick(run.grid().searchBox(), Qt::Key_Backspace);
        QCOMPARE(run.current(), QString("2200"));
    }

    void orders_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key"); // 0: the header is clicked instead
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("status");
        QTest::newRow("ISCI_KON F5") << "ISCI_KON" << int(Qt::Key_F5) << "" << "sif_kon" << "Iskanje po šifri";
        QTest::newRow("ISCI_KON F6") << "ISCI_KON" << int(Qt::Key_F6) << "" << "naz_kon" << "Iskanje po nazivu";
        // F7 shares the tag of F5, as the synthetic account is the beginning of the code. Only the
        // status text tells the two apart.
        QTest::newRow("ISCI_KON F7") << "ISCI_KON" << int(Qt::Key_F7) << "" << "sif_kon"
                                     << "Iskanje po sintetičnem kontu";
        QTest::newRow("ISCI_KON header Naziv") << "ISCI_KON" << 0 << "Naziv - F6" << "naz_kon" << "Iskanje po nazivu";
        QTest::newRow("ISCI_PP F5") << "ISCI_PP" << int(Qt::Key_F5) << "" << "naz_pp" << "Iskanje po nazivu";
        QTest::newRow("ISCI_PP F6") << "ISCI_PP" << int(Qt::Key_F6) << "" << "sif_pp" << "Iskanje po šifri";
        QTest::newRow("ISCI_PP F7") << "ISCI_PP" << int(Qt::Key_F7) << "" << "nas_pp" << "Iskanje po naslovu";
        QTest::newRow("ISCI_PP F8") << "ISCI_PP" << int(Qt::Key_F8) << "" << "kraj_pp" << "Iskanje po kraju";
        QTest::newRow("ISCI_PP header Pošta") << "ISCI_PP" << 0 << "Pošta" << "posta_pp" << "Iskanje po pošti";
        QTest::newRow("ISCI_AR F5") << "ISCI_AR" << int(Qt::Key_F5) << "" << "naz_ar" << "Iskanje po nazivu";
        QTest::newRow("ISCI_AR F6") << "ISCI_AR" << int(Qt::Key_F6) << "" << "sif_ar" << "Iskanje po šifri";
        QTest::newRow("ISCI_AR F7") << "ISCI_AR" << int(Qt::Key_F7) << "" << "sif_gr" << "Iskanje po grupi";
        QTest::newRow("ISCI_AR F8") << "ISCI_AR" << int(Qt::Key_F8) << "" << "mpcena_ar"
                                    << "Iskanje po maloprodajni ceni";
        QTest::newRow("ISCI_AR header Prodajna cena") << "ISCI_AR" << 0 << "Prodajna cena" << "pcena_ar"
                                                      << "Iskanje po prodajni ceni";
    }
    void orders()
    {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(QString, header);
        QFETCH(QString, tag);
        QFETCH(QString, status);
        DialogRun run(dialog);
        QCOMPARE(run.grid().statusText(), QString("Iskanje po nazivu"));
        QCOMPARE(run.grid().list()->statusTip(), QString("Iskanje po nazivu"));
        run.grid().list()->setFocus();
        if (key) {
            // Sent to the list and not to the search box, to show that the order keys work from
            // there too and that the focus then returns to the search box.
            QTest::keyClick(run.grid().list(), Qt::Key(key));
        } else {
            // The position of a column in the spec is used as its section in the header, so the
            // header text is enough to find where to click. A text that matches no column leaves
            // -1 and fails below.
            const auto& columns = run.dialog->searchSpec().columns;
            int section = -1;
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].header == header)
                    section = i;
            QVERIFY(section >= 0);
            QHeaderView* h = run.grid().list()->horizontalHeader();
            // Five pixels in from the left edge, clear of the section boundary, where a press
            // could take hold of the resize handle.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(section) + 5, 5));
        }
        // A change of order sorts the rows but leaves the columns in place: the first header is
        // still the first one of the spec.
        QCOMPARE(run.dialog->findChild<QTableView*>("list")->model()->headerData(0, Qt::Horizontal).toString(),
                 run.dialog->searchSpec().columns.first().header);
        QCOMPARE(run.grid().statusText(), status);
        QCOMPARE(run.grid().list()->statusTip(), status);
        QVERIFY(run.grid().searchBox()->hasFocus());
        // The list is in the new order: each key sorts at or after the one above it.
        engine::Workspace ws;
        ws.attach(run.shell.installation.sifrantiPath, "SIFRANTI");
        // The expected order comes from a cursor of the test's own on the same table, with the tag
        // from the data row and the dialog's filter. Without the filter the inactive article would
        // be expected in the list as well.
        engine::Cursor check(ws, "SIFRANTI", run.dialog->searchSpec().table);
        check.setOrder(tag);
        if (!run.dialog->searchSpec().filter.isEmpty())
            check.setFilter(run.dialog->searchSpec().filter);
        QStringList inOrder;
        for (bool on = check.first(); on; on = check.next())
            inOrder << check.text(run.dialog->searchSpec().codeField).trimmed();
        QCOMPARE(listedCodes(run.grid()), inOrder);
    }

    // Section 3 of the account list has no order behind it. The click must leave the status text
    // alone, and also the row that typing had found.
    void aHeaderWithoutAnOrderChangesNothing()
    {
        DialogRun run("ISCI_KON");
        test::typeText(run.grid().searchBox(), "22");
        QHeaderView* h = run.grid().list()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 5, 5));
        QCOMPARE(run.grid().statusText(), QString("Iskanje po nazivu"));
        QCOMPARE(run.current(), QString("2200"));
    }

    void anOrderSwitchKeepsTheCurrentRow()
    {
        DialogRun run("ISCI_KON");
        test::typeText(run.grid().searchBox(), "22");
        run.press(Qt::Key_F6);
        QCOMPARE(run.current(), QString("2200"));
        // By code 1200 would come before 2200, so this sequence proves that the list was really
        // sorted by name while the current row held.
        QCOMPARE(listedCodes(run.grid()).mid(0, 3), (QStringList{"1000", "2200", "1200"}));
    }

    // The code is handed back at full field width: ten characters for accounts and partners,
    // thirteen for articles. 1200 is followed by six blanks, and so is 2123456.
    void choosing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("sifra");
        QTest::newRow("account, Enter") << "ISCI_KON" << "12" << false << "1200      ";
        QTest::newRow("account, double click") << "ISCI_KON" << "12" << true << "1200      ";
        QTest::newRow("partner, Enter") << "ISCI_PP" << "SON" << false << "2         ";
        QTest::newRow("article, double click") << "ISCI_AR" << "SIR" << true << "2123456      ";
    }
    void choosing()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(bool, doubleClick);
        QFETCH(QString, sifra);
        DialogRun run(dialog);
        // Until something is chosen the result is blanks of the same width, so a caller gets a
        // value of fixed length either way.
        QCOMPARE(run.dialog->sifra(), QString(sifra.size(), ' '));
        test::typeText(run.grid().searchBox(), typed);
        if (doubleClick) {
            QTableView* list = run.grid().list();
            // The cell is taken from the row the search found, so the double click chooses the
            // same record that Enter would.
            const QRect cell = list->visualRect(list->model()->index(run.grid().currentRow(), 1));
            // The test library sends the double click alone; a real one follows a click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            // Down only moves the focus from the search box to the list. The row found stays
            // current, and that is the row Return then chooses.
            QTest::keyClick(run.grid().searchBox(), Qt::Key_Down);
            QVERIFY(run.grid().list()->hasFocus());
            QTest::keyClick(run.grid().list(), Qt::Key_Return);
        }
        QCOMPARE(run.dialog->result(), int(QDialog::Accepted));
        QVERIFY(!run.dialog->isVisible());
        QCOMPARE(run.dialog->sifra(), sifra);
    }

    // 99 sorts after the last account, so no row is current. Return then neither closes the dialog
    // nor sets a code.
    void enterPastTheLastRowChoosesNothing()
    {
        DialogRun run("ISCI_KON");
        test::typeText(run.grid().searchBox(), "99");
        QTest::keyClick(run.grid().searchBox(), Qt::Key_Down);
        QTest::keyClick(run.grid().list(), Qt::Key_Return);
        QVERIFY(run.dialog->isVisible());
        QCOMPARE(run.dialog->sifra(), QString(10, ' '));
    }

    void closeBoxHandsBackBlanks_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("blanks");
        QTest::newRow("ISCI_KON") << "ISCI_KON" << 10;
        QTest::newRow("ISCI_PP") << "ISCI_PP" << 10;
        QTest::newRow("ISCI_AR") << "ISCI_AR" << 13;
    }
    void closeBoxHandsBackBlanks()
    {
        QFETCH(QString, dialog);
        QFETCH(int, blanks);
        DialogRun run(dialog);
        // Puts the search on a row first, so that the blanks below show that closing drops it and
        // not that nothing was found.
        test::typeText(run.grid().searchBox(), "1");
        QTest::mouseClick(run.dialog->closeBox(), Qt::LeftButton);
        QCOMPARE(run.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!run.dialog->isVisible());
        QCOMPARE(run.dialog->sifra(), QString(blanks, ' '));
        // Tells closing apart from the button for a new record, which also ends the dialog without
        // a choice.
        QVERIFY(!run.dialog->addRequested());
    }

    void articleColumns()
    {
        DialogRun run("ISCI_AR");
        const QAbstractItemModel* m = run.grid().list()->model();
        QCOMPARE(listedCodes(run.grid()), (QStringList{"5901234123457", "0002", "2123456", "0001"}));
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Naziv - F5", "Šifra - F6", "Gr-F7", "Prodajna cena", "MP Cena - F8", "Zaloga", ""}));
        // Rows follow the name order checked above: row 3 is 0001 with its sales price in column 3
        // and a retail price of zero in column 4, shown as 0,00 and not left blank. Row 1 is 0002,
        // the article with a picture.
        QCOMPARE(m->data(m->index(3, 3)).toString(), QString("1.234,50"));
        QCOMPARE(m->data(m->index(3, 4)).toString(), QString("0,00"));
        QCOMPARE(m->data(m->index(1, 6), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->data(m->index(3, 6), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(run.grid().list()->toolTip(), QString("Klikni naslov za urejenost"));
    }

    // The list holds a window of rows around the one found and reads more as it is scrolled.
    // Numbers are padded to four digits so that text order equals number order: NAZIV 07 is first
    // met at NAZIV 0700, which belongs to P0700.
    void aLargeListIsReadAroundTheRowFound()
    {
        LookupShell shell;
        QList<domain::NamedValues> rows;
        QStringList names;
        for (int i = 1; i <= 1000; ++i)
            names << QString("NAZIV %1").arg(i, 4, 10, QChar('0'));
        QStringList codes;
        for (int i = 1; i <= 1000; ++i)
            codes << QString("P%1").arg(i, 4, 10, QChar('0'));
        {
            // A workspace in a block of its own, so the rows are committed and it is gone before
            // the dialog opens the same table.
            engine::Workspace ws;
            ws.attach(shell.installation.sifrantiPath, "SIFRANTI");
            engine::Cursor part(ws, "SIFRANTI", "PART");
            ws.begin();
            // Stored backwards, so storage order is not the order shown.
            for (int i = 999; i >= 0; --i)
                domain::appendRecord(part, {{"sif_pp", codes[i]}, {"naz_pp", names[i]}});
            ws.commit();
        }
        SearchDialog dialog(app::isciPpSpec(), shell.installation.sifrantiPath, shell.session.sto_up, &shell.main);
        showDialog(dialog);
        app::SearchGrid& grid = *dialog.grid();
        test::typeText(grid.searchBox(), "NAZIV 07");
        QCOMPARE(grid.currentCode().trimmed(), QString("P0700"));
        // Out of more than a thousand partners fewer than 300 were read, so the search did not
        // load the list from its beginning up to the row.
        QVERIFY(grid.model()->rowCount() < 300);

        // Scrolling to the top reads the rows above, and the current row stays current.
        const int before = grid.model()->rowCount();
        // The scroll bar dragged to its top: QTest has no drag of a slider, the bar takes the value.
        grid.list()->verticalScrollBar()->setValue(grid.list()->verticalScrollBar()->minimum());
        // The rows read are added above the current one and move it to a higher row number, so the
        // check after this goes by code and not by position.
        QVERIFY(grid.model()->rowCount() > before);
        QCOMPARE(grid.currentCode().trimmed(), QString("P0700"));

        // Reads on in both directions until nothing is left. The windows must join without a gap
        // or a repeated row: three demo partners sort before the names in NAZIV, two after them.
        while (grid.model()->canFetchBefore())
            grid.model()->fetchBefore();
        while (grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        const QStringList expected = QStringList{"1", "4", "3"} + codes + QStringList{"5", "2"};
        QCOMPARE(listedCodes(grid), expected);
    }

    // F5 to F8 move between records in the main window but change the order in the dialog. The
    // test looks at both sides, so that a key pressed in the dialog neither moves the form's
    // record nor stops working for the form afterwards.
    void keysGoWithTheDialog()
    {
        LookupShell shell;
        auto* bar = new QMenuBar(&shell.main);
        shell.main.setMenuBar(bar);
        app::appendRecordPads(bar, shell.main);
        test::LookupForm* form = shell.openForm();
        QTest::keyClick(&shell.main, Qt::Key_F8); // "Zadnji zapis"
        QCOMPARE(form->kopl->text("sif_kon").trimmed(), QString("9000"));

        QString statusInDialog;
        QString formRowInDialog;
        // The runner takes over the showing of the dialog, so the keys can be sent from inside the
        // search. What it sees is kept in the two strings and compared after the click returns.
        form->konto->setSearchRunner([&](SearchDialog& d) {
            showDialog(d);
            QTest::keyClick(d.grid()->searchBox(), Qt::Key_F6); // not "Prejšnji zapis" of the form
            formRowInDialog = form->kopl->text("sif_kon").trimmed();
            QTest::keyClick(d.grid()->searchBox(), Qt::Key_F7);
            statusInDialog = d.grid()->statusText();
            QTest::mouseClick(d.closeBox(), Qt::LeftButton);
        });
        QTest::mouseClick(form->konto->searchButton(), Qt::LeftButton);
        QCOMPARE(formRowInDialog, QString("9000"));
        QCOMPARE(statusInDialog, QString("Iskanje po sintetičnem kontu"));
        QVERIFY(form->kopl->eof()); // the emptied field found no account
        shell.main.activateWindow();
        // Activation comes from the window system with a delay, so this waits for it. The keys
        // below are meant for the main window once it is active again.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&shell.main));

        QTest::keyClick(&shell.main, Qt::Key_F5); // "Prvi zapis" again belongs to the form
        QCOMPARE(form->kopl->text("sif_kon").trimmed(), QString("1000"));
        QTest::keyClick(&shell.main, Qt::Key_F1);
        QWidget* help = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "GK" && w->isVisible())
                help = w;
        QVERIFY(help);
        // Closed here so that the help window does not stay open for the tests that follow.
        help->close();
    }

    // The button is enabled only when a registry is set and holds the form for that code list.
    // Three states are tried: no registry, a registry without the partner form, and one with the
    // accounts form.
    void addButton()
    {
        LookupShell shell;
        app::FormRegistry forms;
        int opened = 0;
        // Stands in for the accounts form: it counts the openings and creates no window.
        forms.add("SIKOPL", [&](app::MainWindow&) -> QWidget* {
            ++opened;
            return nullptr;
        });
        app::setCodeListForms(nullptr);
        {
            SearchDialog d(app::isciKonSpec(), shell.installation.sifrantiPath, shell.session.sto_up, &shell.main);
            QVERIFY(!d.grid()->addButton()->isEnabled());
        }
        app::setCodeListForms(&forms);
        {
            SearchDialog d(app::isciPpSpec(), shell.installation.sifrantiPath, shell.session.sto_up, &shell.main);
            QVERIFY(!d.grid()->addButton()->isEnabled()); // SIPART is not registered
            QVERIFY(d.grid()->addButton()->text().isEmpty());
            QVERIFY(!d.grid()->addButton()->icon().isNull());
        }
        test::LookupForm* form = shell.openForm();
        form->kontoCode = "1200";
        form->konto->load();
        // Pressing the button must close the dialog by itself. The form it asks for is counted in
        // opened after the search is over.
        form->konto->setSearchRunner([](SearchDialog& d) {
            showDialog(d);
            QVERIFY(d.grid()->addButton()->isEnabled());
            QTest::mouseClick(d.grid()->addButton(), Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        form->konto->search();
        // The registry is a local of this test, so the shared setting is cleared before it goes
        // out of scope.
        app::setCodeListForms(nullptr);
        QCOMPARE(opened, 1);
        // Unlike the close box, which empties the field, the button for a new record leaves the
        // code that was there and does not set off the field's validation.
        QCOMPARE(form->konto->textBox()->text(), QString("1200"));
        QVERIFY(form->validRan.isEmpty());
    }
};

GK_FORM_TEST_MAIN(SearchDialogTest)
#include "SearchDialog_test.moc"
