/*
 * Works the print dialog of the VAT books as a user does and checks what is previewed, printed and
 * marked. A test stores rows, opens the book and gives the form a runner; the toolbar's Pregled or
 * Tisk then makes the form call that runner with the dialog. The runner must be set before the
 * click. The printed marks read back afterwards show which rows a print took, while the scripted
 * outputs count how often a printer was asked for.
 */
#include "VatBookFixture.h"

#include "app/report/ReportPreview.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace gk;
using domain::VatBook;

namespace {

// What the user does in the print dialog: the bounds typed, the box ticked, a button clicked.
struct PrintChoice {
    // An empty bound is not typed at all, so the dialog keeps what it shows there by itself.
    QString numberFrom = {}, numberTo = {}, dateFrom = {}, dateTo = {};
    bool onlyUnprinted = false;
    bool print = true; // Natisni, else Pregled
};

// A click on the box's mark, as the mouse ticks it (the box is wider than its text).
void tick(QCheckBox* box)
{
    // The click toggles the box, so it has to be clear beforehand to end up ticked.
    test::activate(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCoreApplication::processEvents();
}

// Builds a runner that shows the dialog, types the bounds, ticks the box if asked and ends with
// one button. The choice is captured by value because the runner is called later, when the
// caller's temporary is gone.
app::VatBookForm::PrintRunner choose(const PrintChoice& c, QString* caption = nullptr)
{
    return [c, caption](app::VatBookPrint& d) {
        d.show();
        test::activate(&d);
        if (caption)
            *caption = d.windowTitle();
        const auto field = [](QLineEdit* edit, const QString& text) {
            if (!text.isEmpty())
                test::typeAndTab(edit, text);
        };
        // The fields are filled one after the other and each is left by Tab, so its text is taken
        // over before the next one is typed.
        field(d.numberFrom(), c.numberFrom);
        field(d.numberTo(), c.numberTo);
        field(d.dateFrom(), c.dateFrom);
        field(d.dateTo(), c.dateTo);
        if (c.onlyUnprinted)
            tick(d.onlyUnprinted());
        // A dialog with this button is started by it alone and c.print plays no part; the toolbar
        // button that opened the dialog then decides between preview and print.
        if (d.vReduButton())
            test::clickButton(d.vReduButton());
        else
            test::clickButton(c.print ? d.natisniButton() : d.pregledButton());
    };
}

// Counts the preview windows open in the workspace; each successful cast adds 1 and other windows
// add 0.
int previews(app::MainWindow& w)
{
    int n = 0;
    for (QMdiSubWindow* sub : w.workspace()->subWindowList())
        n += qobject_cast<app::reports::ReportPreview*>(sub->widget()) != nullptr;
    return n;
}

} // namespace

class VatBookPrintTest : public QObject {
    Q_OBJECT

private slots:
    // Covers the three books that keep a printed mark. A preview leaves all three entries at 0,
    // the print sets them to 1, and a further print of unprinted entries then finds nothing.
    void unprintedEntriesArePrintedOnceAndAPreviewMarksNothing()
    {
        for (VatBook book : {VatBook::Received, VatBook::Issued, VatBook::Import}) {
            test::VatBookSession d;
            d.storeEntries(book, 3, QDate(2024, 3, 1));
            app::VatBookForm* form = d.open(book);
            d.outputs->acceptPrinter = true;
            // The last two values are onlyUnprinted and print: unprinted entries only, as a
            // preview. The second runner below differs only in asking for the printout.
            form->setPrintRunner(choose({{}, {}, {}, {}, true, false}));
            d.click(app::NavButton::Pregled);
            QCOMPARE(previews(*d.window), 1);
            QCOMPARE(d.printedFlags(book), (QStringList{"1:0", "2:0", "3:0"}));
            form->setPrintRunner(choose({{}, {}, {}, {}, true, true}));
            // Back to the book's window, as the user clicks it after reading the preview.
            test::clickInto(form->fieldWidget("naz_pp"));
            d.click(app::NavButton::Tisk);
            QCOMPARE(d.outputs->printerDialogs, 1);
            QVERIFY(test::pdfPages(d.outputs->printTo) >= 1);
            QCOMPARE(d.printedFlags(book), (QStringList{"1:1", "2:1", "3:1"}));
            QVERIFY(d.messages().isEmpty());
            // The second print of the unprinted entries finds none and asks for no printer.
            d.click(app::NavButton::Tisk);
            // Still 1: with no rows to print, the message comes before any printer is asked for.
            QCOMPARE(d.outputs->printerDialogs, 1);
            QVERIFY2(d.messages() == QStringList{"Stop|Ni knjižbe"}, qPrintable(app::vatBookSetup(book).name));
        }
    }

    // The marks must follow an accepted printer choice: here the printer is asked for once and
    // refused, and both entries stay at 0.
    void aCancelledPrinterChoiceMarksNothing()
    {
        test::VatBookSession d;
        d.storeEntries(VatBook::Received, 2, QDate(2024, 3, 1));
        app::VatBookForm* form = d.open(VatBook::Received);
        d.outputs->acceptPrinter = false;
        // An empty choice means the whole book and the print button, by the defaults of
        // PrintChoice.
        form->setPrintRunner(choose({}));
        d.click(app::NavButton::Tisk);
        QCOMPARE(d.outputs->printerDialogs, 1);
        QCOMPARE(d.printedFlags(VatBook::Received), (QStringList{"1:0", "2:0"}));
    }

    // The marks tell which rows a print took. Bounds include both ends, an empty one is open, and
    // number and date bounds apply together: from number 2 and from 05.03.2024 leaves only entry
    // 4, the one dated 5 March.
    void theBoundsChooseWhatIsPrintedAndMarked()
    {
        struct Case {
            const char* name;
            VatBook book;
            PrintChoice choice;
            QStringList flags;
        };
        // Entries 1..4 dated 2, 3, 4 and 5 March by the date each book's printout selects by.
        const QList<Case> cases{
            {"whole book", VatBook::Received, {}, {"1:1", "2:1", "3:1", "4:1"}},
            {"numbers 2 to 3", VatBook::Received, {"2", "3"}, {"1:0", "2:1", "3:1", "4:0"}},
            {"from number 3", VatBook::Issued, {"3"}, {"1:0", "2:0", "3:1", "4:1"}},
            {"receipt dates", VatBook::Received, {{}, {}, "03.03.2024", "04.03.2024"}, {"1:0", "2:1", "3:1", "4:0"}},
            {"supply dates up to", VatBook::Issued, {{}, {}, {}, "03.03.2024"}, {"1:1", "2:1", "3:0", "4:0"}},
            {"import by supply date", VatBook::Import, {"2", {}, "05.03.2024"}, {"1:0", "2:0", "3:0", "4:1"}},
        };
        for (const Case& c : cases) {
            test::VatBookSession d;
            // Entry i is dated i days after the given day, so 1 March yields 2 to 5 March.
            d.storeEntries(c.book, 4, QDate(2024, 3, 1));
            app::VatBookForm* form = d.open(c.book);
            d.outputs->acceptPrinter = true;
            form->setPrintRunner(choose(c.choice));
            d.click(app::NavButton::Tisk);
            QVERIFY2(d.printedFlags(c.book) == c.flags, c.name);
        }
    }

    // Ticking the old layout switches the report from knjigapr to knjigaprold, and the preview
    // must then open without a message.
    void theOldLayoutIsTheUsersChoice()
    {
        test::VatBookSession d;
        d.storeEntries(VatBook::Received, 1, QDate(2004, 3, 1));
        app::VatBookForm* form = d.open(VatBook::Received);
        QStringList reports;
        // The name is taken before and after the tick, while the dialog is still open; the runner
        // finishes within the toolbar click, so capturing the local list by reference is sound.
        form->setPrintRunner([&](app::VatBookPrint& dialog) {
            dialog.show();
            reports << dialog.reportName();
            tick(dialog.oldLayout());
            reports << dialog.reportName();
            test::clickButton(dialog.pregledButton());
        });
        d.click(app::NavButton::Pregled);
        QCOMPARE(reports, (QStringList{"knjigapr", "knjigaprold"}));
        // The old layout binds to the book's rows and shows them.
        QCOMPARE(previews(*d.window), 1);
        QVERIFY(d.messages().isEmpty());
    }

    // Leaving the dialog by Escape must end the run: no printer is asked for and the entry stays
    // unmarked.
    void theImportBookRunsNothingWithoutVRedu()
    {
        test::VatBookSession d;
        d.storeEntries(VatBook::Import, 1, QDate(2024, 3, 1));
        app::VatBookForm* form = d.open(VatBook::Import);
        d.outputs->acceptPrinter = true;
        QString caption;
        form->setPrintRunner([&](app::VatBookPrint& dialog) {
            dialog.show();
            caption = dialog.windowTitle();
            test::pressKey(&dialog, Qt::Key_Escape);
        });
        d.click(app::NavButton::Tisk);
        QCOMPARE(caption, QString("Izpis knjige Uvoza"));
        QCOMPARE(d.outputs->printerDialogs, 0);
        QCOMPARE(d.printedFlags(VatBook::Import), QStringList{"1:0"});
    }

    // The EU books keep no printed mark, so the choice of unprinted entries is disabled and each
    // print takes the whole book again.
    void theEuBooksPrintWithoutMarkingAndOfferNoUnprintedChoice()
    {
        for (VatBook book : {VatBook::ReceivedEu, VatBook::IssuedEu}) {
            test::VatBookSession d;
            d.storeEntries(book, 2, QDate(2024, 3, 1));
            app::VatBookForm* form = d.open(book);
            d.outputs->acceptPrinter = true;
            // Starts as true so that the check below fails if the runner is never called.
            bool tickable = true;
            form->setPrintRunner([&](app::VatBookPrint& dialog) {
                dialog.show();
                tickable = dialog.onlyUnprinted()->isEnabled();
                test::clickButton(dialog.natisniButton());
            });
            d.click(app::NavButton::Tisk);
            QVERIFY(!tickable);
            QCOMPARE(d.outputs->printerDialogs, 1);
            QVERIFY(test::pdfPages(d.outputs->printTo) >= 1);
            // A second print prints the book again: nothing was marked.
            d.click(app::NavButton::Tisk);
            QCOMPARE(d.outputs->printerDialogs, 2);
        }
    }

    // The issued EU book is bounded by periods instead of dates. One row in each of four periods,
    // bounded from 02 to 03, must leave exactly those two.
    void theIssuedEuBookIsBoundedByPeriod()
    {
        test::VatBookSession d;
        {
            // The rows are stored directly because storeEntries() would put them all into period
            // 03.
            auto ws = d.books();
            engine::Cursor c(*ws, "KPI", "KNJIGAIREU");
            ws->atomically([&] {
                int n = 0;
                for (const char* period : {"01", "02", "03", "04"})
                    domain::appendRecord(c, {{"zap_st", engine::Value::integer(++n)}, {"sif_ob", engine::Value(period)}});
                return true;
            });
        }
        app::VatBookForm* form = d.open(VatBook::IssuedEu);
        report::VatPrintBounds bounds;
        form->setPrintRunner([&](app::VatBookPrint& dialog) {
            dialog.show();
            // chooseByKeys() waits out the keyboard search interval between calls; without it the
            // 03 typed next could continue the search begun with 02.
            test::chooseByKeys(dialog.periodFrom(), "02");
            test::chooseByKeys(dialog.periodTo(), "03");
            // The bounds are taken before the button is clicked, while the dialog still holds the
            // choice.
            bounds = dialog.bounds();
            test::clickButton(dialog.pregledButton());
        });
        d.click(app::NavButton::Pregled);
        QCOMPARE(bounds.periodFrom, QString("02"));
        QCOMPARE(bounds.periodTo, QString("03"));
        auto ws = d.books();
        // The condition is built from the dialog's own bounds and run on a separate workspace, so
        // the test sees which rows they select without reading the preview.
        const engine::Condition cond = report::vatPrintCondition(VatBook::IssuedEu, bounds);
        engine::Cursor c(*ws, "KPI", "KNJIGAIREU");
        c.setFilter(cond);
        QStringList periods;
        for (bool more = c.first(); more; more = c.next())
            periods << c.text("sif_ob").trimmed();
        QCOMPARE(periods, (QStringList{"02", "03"}));
    }
};

GK_FORM_TEST_MAIN(VatBookPrintTest)
#include "VatBookPrint_test.moc"
