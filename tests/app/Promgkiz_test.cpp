/*
 * Drives the ledger print dialog by typing, tabbing and clicking, then reads the text of the
 * preview it opens. A Dialog object adds four documents to the demo book and shows the form; a
 * test sets bounds or options, calls pregled() and reduces the page with journalLines() and
 * column() to lists it can compare. Printing goes through Printer, which sends the output to a PDF
 * file. The tests share no state, since each builds its own Dialog.
 */
#include "DemoSession.h"
#include "app/ledger/CodeChoice.h"
#include "app/ledger/Promgkiz.h"
#include "app/report/ReportOutputs.h"
#include "app/report/ReportPreview.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"

#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

using namespace gk;

namespace {

// Takes the place of the printer dialog: it accepts at once and counts the calls. choosePrinter()
// reads file when it is called, so the path must be set before the first print.
struct Printer : app::reports::ReportOutputs {
    QString file;
    int dialogs = 0;
    bool choosePrinter(QPrinter& printer) override
    {
        ++dialogs;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    QString choosePdfFile(const QString&) override { return {}; }
};

// The demo book, four more documents whose codes straddle the bound AB, and the dialog open.
struct Dialog : test::DemoSession {
    app::Promgkiz* d = nullptr;
    std::shared_ptr<Printer> printer = std::make_shared<Printer>();

    Dialog()
    {
        engine::Cursor lines(*session.workspace, "GK", "PROMGK");
        // recordCount() is read anew before each append, so the numbers run on from the demo book:
        // after its twelve lines the four documents get 13 to 16. They all fall on account 1000
        // and in period 06, which the tests on accounts and periods count on.
        for (const char* nalog : {"AB", "AB01", "ABZ", "AC"}) {
            domain::appendRecord(lines, {{"zap_st", engine::Value::integer(lines.recordCount() + 1)},
                                         {"sif_nal", nalog},
                                         {"datum_nal", QDate(QDate::currentDate().year(), 6, 1)},
                                         {"sif_kon", "1000"},
                                         {"debet", engine::Decimal(100, 2)},
                                         {"sif_ob", "06"}});
        }
        d = new app::Promgkiz(*window);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setOutputs(printer);
        printer->file = QDir(dir.path()).filePath("izpis.pdf");
        window->workspace()->addSubWindow(d)->show();
    }

    // A named field may be a plain line edit or a lookup with a text box inside; both come back as
    // the box that takes the typing, and anything else gives null.
    QLineEdit* edit(const char* name) const
    {
        QWidget* w = d->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e;
        if (auto* lookup = qobject_cast<app::LookupField*>(w))
            return lookup->textBox();
        return nullptr;
    }
    // An option button by the caption the user reads.
    QRadioButton* option(const QString& caption) const
    {
        for (QRadioButton* b : d->findChildren<QRadioButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    app::CodeChoice* box(const char* name) const { return d->findChild<app::CodeChoice*>(QString::fromLatin1(name)); }

    app::reports::ReportPreview* pregled()
    {
        // The count before the click tells a new preview from one left open; if the click opens
        // nothing, the result is null instead of an old page.
        const int before = previews().size();
        test::clickButton(d->pregledButton());
        const auto all = previews();
        return all.size() > before ? all.last() : nullptr;
    }
    QList<app::reports::ReportPreview*> previews() const
    {
        return window->workspace()->findChildren<app::reports::ReportPreview*>();
    }
};

// The journal's detail lines as "zap nalog konto".
QStringList journalLines(const QString& page)
{
    QStringList out;
    // A line counts when it starts with a number, a document code, a date and an account in this
    // order: "13 AB 01.06.2024 1000" becomes "13 AB 1000". Text without that start, such as a
    // heading, drops out.
    static const QRegularExpression line(R"(^ *(\d+) (\S+) +\d\d\.\d\d\.\d{4} (\S+))");
    for (const QString& l : page.split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch())
            out << m.captured(1) + " " + m.captured(2) + " " + m.captured(3);
    }
    return out;
}

// A right click of the mouse on the box's text.
void rightClick(QComboBox* box)
{
    test::activate(box);
    QTest::mouseClick(box->lineEdit(), Qt::RightButton);
    QCoreApplication::processEvents();
}

// Clicks an option button on its circle, where a user clicks it.
void choose(QRadioButton* b)
{
    QVERIFY(b);
    test::activate(b);
    // Without a position QTest would click the middle of the widget, which can lie outside the
    // circle and caption when the layout has stretched the button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QCoreApplication::processEvents();
}

// Index 0 is the sequence number, 1 the document and 2 the account. Splitting at blanks works
// because journalLines() captures values without blanks and joins exactly three.
QStringList column(const QStringList& lines, int index)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.split(u' ').at(index);
    return out;
}

} // namespace

class PromgkizTest : public QObject {
    Q_OBJECT
private slots:
    void withEveryBoundEmptyTheJournalShowsEveryLineInSequence()
    {
        Dialog t;
        auto* preview = t.pregled();
        QVERIFY(preview);
        const QStringList lines = journalLines(preview->currentPageText());
        // Twelve lines of the demo book and the four added ones. Comparing the numbers as a list
        // also catches a gap, a repeat or a wrong order.
        QCOMPARE(lines.size(), 16);
        QStringList sequence;
        for (int i = 1; i <= 16; ++i)
            sequence << QString::number(i);
        QCOMPARE(column(lines, 0), sequence);
        QVERIFY(preview->currentPageText().contains("Vse knjižbe"));
        QVERIFY(t.d->isVisible()); // the dialog stays open
    }

    void aLowerAccountBoundEqualToTheUpperGivesThatAccountsLines()
    {
        Dialog t;
        test::typeAndTab(t.edit("konto_od"), "1000");
        test::typeAndTab(t.edit("konto_do"), "1000");
        auto* preview = t.pregled();
        QVERIFY(preview);
        const QStringList accounts = column(journalLines(preview->currentPageText()), 2);
        QVERIFY(accounts.size() > 4);
        QCOMPARE(accounts, QStringList(accounts.size(), "1000"));
        QVERIFY(preview->currentPageText().contains("Konto: od 1000 do 1000"));
    }

    void theUpperDocumentBoundAbAdmitsAbAb01AndAbzButNotAc()
    {
        Dialog t;
        // The lower bound cuts off codes that sort before AB, such as 1 and 5 of the demo book.
        // The upper bound works as a prefix: AB01 and ABZ sort after AB but begin with it, while
        // AC does not.
        test::typeAndTab(t.edit("sif_nal_od"), "ab");
        test::typeAndTab(t.edit("sif_nal_do"), "ab");
        QCOMPARE(t.edit("sif_nal_do")->text(), QString("AB")); // capitals as typed
        auto* preview = t.pregled();
        QVERIFY(preview);
        QCOMPARE(column(journalLines(preview->currentPageText()), 1), (QStringList{"AB", "AB01", "ABZ"}));
    }

    void aSequenceBoundOfZeroIsNoBound()
    {
        Dialog t;
        test::typeAndTab(t.edit("zap_st_od"), "0");
        test::typeAndTab(t.edit("zap_st_do"), "3");
        auto* preview = t.pregled();
        QVERIFY(preview);
        QCOMPARE(column(journalLines(preview->currentPageText()), 0), (QStringList{"1", "2", "3"}));
        QVERIFY(preview->currentPageText().contains("Zaporedna številka: do 3"));
    }

    void eachChoicePrintsItsReportInTheFormTheTableGives()
    {
        // Two reports do not follow the choice of detail: gkpromet is a summary under both options
        // and gkbruto is detailed under both. The report field holds the button's object name,
        // which also labels a failure.
        const struct {
            const char* report;
            bool kumulativno;
            report::Form form;
            const char* title;
        } cases[] = {
            {"gkdnev", false, report::Form::Detailed, "Dnevnik knjižb"},
            {"gkdnev", true, report::Form::Summary, "Dnevnik knjižb"},
            {"gkkart", false, report::Form::Detailed, "Konto kartice"},
            {"gkkart", true, report::Form::Summary, "Konto kartice"},
            {"gkpromet", false, report::Form::Summary, "Promet po kontih"},
            {"gkpromet", true, report::Form::Summary, "Promet po kontih"},
            {"gksint", false, report::Form::Detailed, "Promet po sintetičnih kontih"},
            {"gksint", true, report::Form::Summary, "Promet po sintetičnih kontih"},
            {"gkbruto", false, report::Form::Detailed, "Bruto bilanca"},
            {"gkbruto", true, report::Form::Detailed, "Bruto bilanca"},
            {"gkkar1", false, report::Form::Detailed, "Konto kartice s saldi"},
            {"gkkar1", true, report::Form::Summary, "Konto kartice s saldi"},
        };
        Dialog t;
        for (const auto& c : cases) {
            choose(t.d->findChild<QRadioButton*>(QString::fromLatin1(c.report)));
            choose(t.option(c.kumulativno ? "Kumulativno" : "Analitično"));
            auto* preview = t.pregled();
            QVERIFY2(preview, c.report);
            QCOMPARE(preview->windowTitle(), "Predogled: " + QString::fromUtf8(c.title));
            QVERIFY2(preview->report().options().form == c.form, c.report);
            // The user closes the preview, which stands over the dialog, before the next choice.
            preview->parentWidget()->close();
            QCoreApplication::processEvents();
        }
        QVERIFY(t.prompter.shown.isEmpty());
    }

    void natisniPrintsAfterThePrinterChoiceAndTheDialogStaysOpen()
    {
        Dialog t;
        choose(t.option("Bruto bilanca"));
        test::clickButton(t.d->natisniButton());
        QCOMPARE(t.printer->dialogs, 1);
        QVERIFY(QFileInfo(t.printer->file).size() > 0);
        QVERIFY(t.previews().isEmpty());
        QVERIFY(t.d->isVisible());
    }

    void aRightClickSwitchesTheCostCentresToNamesAndTheCodeIsHandedOver()
    {
        Dialog t;
        app::CodeChoice* sm = t.box("sm_od");
        QVERIFY(sm);
        QCOMPARE(sm->toolTip(), QString("Iskanje po šifri"));
        rightClick(sm);
        QCOMPARE(sm->toolTip(), QString("Iskanje po nazivu"));
        QCOMPARE(sm->itemText(0), QString("PRODAJA")); // name first, in name order
        // In name order PRODAJA stands before UPRAVA, although UPRAVA has code 01. The report must
        // still say 01: the box shows names, but the bound handed over is the code.
        test::chooseByKeys(sm, "UPR");
        QCOMPARE(sm->currentText(), QString("UPRAVA"));
        auto* preview = t.pregled();
        QVERIFY(preview);
        QVERIFY(preview->currentPageText().contains("Stroškovno mesto: od 01"));
        rightClick(sm);
        QCOMPARE(sm->toolTip(), QString("Iskanje po šifri"));
        QCOMPARE(sm->itemText(0), QString("01"));
    }

    void aTypedPeriodBoundNarrowsTheLines()
    {
        Dialog t;
        app::CodeChoice* ob = t.box("ob_od");
        test::clickInto(ob->lineEdit());
        test::typeText(ob->lineEdit(), "06");
        // No upper bound is set, so the twelve demo lines stay out because their periods come
        // before 06.
        test::pressTab(ob->lineEdit());
        auto* preview = t.pregled();
        QVERIFY(preview);
        QCOMPARE(column(journalLines(preview->currentPageText()), 1), (QStringList{"AB", "AB01", "ABZ", "AC"}));
    }
};

// PromgkizTest has Q_OBJECT but is declared in a .cpp file, so the moc output is included here,
// after the class.
GK_FORM_TEST_MAIN(PromgkizTest)
#include "Promgkiz_test.moc"
