/*
 * Tests the partner form Sipart on its three pages: entry, overview and envelopes. Edits on the
 * entry page wait for Save or Undo, whereas marks and bank accounts changed in the envelope grid
 * are written to table PART at once; storedText and storedMark read the table so that the two ways
 * can be told apart. Marked partners then go into an envelope report, which is previewed in a
 * child window or printed through a replaceable output object. Data prepared as another station is
 * written before the form opens, and prompter answers are queued before the click that needs them.
 */
#include "CodeListFixture.h"
#include "app/codelists/ChoiceList.h"
#include "app/codelists/EnvelopeModel.h"
#include "app/codelists/EnvelopePage.h"
#include "app/codelists/Sipart.h"
#include "app/report/ReportOutputs.h"
#include "app/report/ReportPreview.h"
#include "engine/TableTools.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>

using namespace gk;
using app::NavButton;
using app::Sipart;
using gk::test::CodeListFixture;

namespace {

// Null if another kind of form was opened; the tests use the result without checking.
Sipart* openPartners(CodeListFixture& fx)
{
    return qobject_cast<Sipart*>(fx.open("SIPART"));
}

// Reads the table, not the form, so it shows whether a change has really been written. Blanks
// around the text are dropped.
QString storedText(const CodeListFixture& fx, const QString& partner, const QString& field)
{
    return fx.stored("SIFRANTI", "PART", "sif_pp", partner, field).toText().trimmed();
}

bool storedMark(const CodeListFixture& fx, const QString& partner)
{
    return fx.stored("SIFRANTI", "PART", "sif_pp", partner, "izbira_pp").toBool();
}

// The counterpart of storedText: what the form displays, saved or not. The field has to be a line
// edit, since the result of the cast is used unchecked.
QString shown(app::CodeListForm* f, const QString& field)
{
    return qobject_cast<QLineEdit*>(f->fieldWidget(field))->text();
}

// The codes down the first column of the envelope grid.
QStringList envelopeCodes(app::EnvelopePage* page)
{
    QStringList codes;
    for (int r = 0; r < page->model()->rowCount(); ++r)
        codes << page->model()->index(r, 0).data().toString();
    return codes;
}

void clickHeader(app::EnvelopePage* page, int section)
{
    // The columns are as wide as their fields: the user scrolls to the one to click.
    page->grid()->scrollTo(page->grid()->model()->index(0, section));
    QHeaderView* header = page->grid()->horizontalHeader();
    // The middle of the header cell: a section starting at 300 and 80 wide is clicked at 340. The
    // position is relative to the visible part, so it has to be read after scrolling.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Sets the marks in the table before the form is opened. The codes must exist; a failed seek ends
// the lambda, not the calling test, though the failure is still recorded.
void markPartners(const CodeListFixture& fx, const QStringList& partners)
{
    fx.asAnotherStation("SIFRANTI", [&](engine::Workspace& ws) {
        engine::Cursor part(ws, "SIFRANTI", "PART");
        // seek looks the code up in the chosen order, so the order is set first.
        part.setOrder("sif_pp");
        for (const QString& p : partners) {
            QVERIFY(part.seek({p}));
            part.setValue("izbira_pp", true);
        }
    });
}

// Finds the report preview among the child windows. It returns null when there is none and also
// when there are several, so a non-null result proves that exactly one was opened.
app::reports::ReportPreview* onlyPreview(CodeListFixture& fx)
{
    app::reports::ReportPreview* found = nullptr;
    int n = 0;
    for (QMdiSubWindow* sub : fx.shell.main.workspace()->subWindowList())
        if (auto* p = qobject_cast<app::reports::ReportPreview*>(sub->widget())) {
            found = p;
            ++n;
        }
    return n == 1 ? found : nullptr;
}

// Prints into a PDF file instead of asking for a printer.
struct PdfOutputs : app::reports::ReportOutputs {
    // Has to be set before printing, as choosePrinter hands it to the printer as the output file.
    QString path;
    // Counts the printer choices, so a test can tell that the user was asked exactly once.
    int asked = 0;
    // Stands in for the printer dialog; true means that a printer was chosen and printing goes on.
    bool choosePrinter(QPrinter& printer) override
    {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    }
    QString choosePdfFile(const QString&) override { return {}; }
};

} // namespace

// The tests count on the fixture's demo partners 1 to 5 and on the form opening at partner 1.
class SipartTest : public QObject {
    Q_OBJECT
private slots:
    // The proposal is the highest leading number among the codes, plus one, with rows marked
    // deleted included.
    void newProposesTheNextFreeCode_data()
    {
        QTest::addColumn<QString>("before"); // what happens to the demo partners 1 to 5
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("the demo partners") << "kept" << QStringList{} << "6";
        QTest::newRow("no partners at all") << "removed" << QStringList{} << "1";
        // The leading digits of 12A count as 12, the highest of the three, so 13 is proposed.
        QTest::newRow("1, 7 and 12A") << "removed" << QStringList{"1", "7", "12A"} << "13";
        QTest::newRow("a code without leading digits counts as 0") << "removed" << QStringList{"A99"} << "1";
        // Deleted partners hold their codes until packing; a code they hold would be refused.
        QTest::newRow("all deleted, not packed") << "deleted" << QStringList{} << "6";
        // 4A counts as 4, but the deleted partner 5 still holds the highest number, hence 6.
        QTest::newRow("deleted, 4A added") << "deleted" << QStringList{"4A"} << "6";
    }
    void newProposesTheNextFreeCode()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, codes);
        QFETCH(QString, proposed);
        CodeListFixture fx;
        if (before != "kept")
            fx.asAnotherStation("SIFRANTI", [&](engine::Workspace& ws) {
                if (before == "removed") {
                    // zap takes the rows out entirely and frees their codes, whereas deleteRow in
                    // the other branch leaves them holding theirs.
                    engine::tabletools::zap(ws, "SIFRANTI", "PART");
                } else {
                    engine::Cursor part(ws, "SIFRANTI", "PART");
                    // A deleted row is no longer found by first(), so starting over each time
                    // reaches the next one and the loop ends when none is left.
                    while (part.first())
                        part.deleteRow();
                }
                engine::Cursor part(ws, "SIFRANTI", "PART");
                for (const QString& c : codes)
                    domain::appendRecord(part, {{"sif_pp", c}, {"sif_va", "30"}});
            });
        Sipart* f = openPartners(fx);
        test::clickTool(fx, NavButton::New);
        QVERIFY(!f->isEditing()); // no row until the code is left and adding it confirmed
        QCOMPARE(f->codeEdit()->text(), proposed);
        QVERIFY(f->codeEdit()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), f->codeEdit());
        QCOMPARE(f->codeEdit()->cursorPosition(), 0);
        // The proposed code must not belong to a stored partner already.
        QCOMPARE(fx.storedCount("SIFRANTI", "PART", "sif_pp", proposed), 0);
        // Leaving the code with Tab asks about adding, so the yes has to be queued before that.
        fx.prompter().answers.enqueue(true);
        test::pressTab(f->codeEdit());
        QVERIFY(f->isEditing());
        test::enter(f, "naz_pp", "NOVI PARTNER");
        test::choose(f, "sif_va", "15");
        test::clickTool(fx, NavButton::Save);
        // The question is the one prompt of the whole run. Had the proposed code been taken, the
        // refusal at Save would be listed here as well.
        QCOMPARE(fx.prompter().texts(), QStringList{"Želiš dodati zapis ?"});
        QCOMPARE(storedText(fx, proposed, "naz_pp"), QString("NOVI PARTNER"));
        QCOMPARE(storedText(fx, proposed, "sif_va"), QString("15"));
    }

    // The list shows names while the table keeps codes, so each row pairs the two.
    void theSectorCodeIsStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("11") << "Nefinančne družbe" << "11";
        QTest::newRow("121") << "Centralna banka" << "121";
        QTest::newRow("125") << "Zavarovalnice in pokojninski skladi" << "125";
        // 1311 begins with the 131 of the next row; trying both shows that codes are kept at full
        // length and not mixed up.
        QTest::newRow("1311") << "Enote centralne države" << "1311";
        QTest::newRow("131") << "Enote lokalne države" << "131";
    }
    void theSectorCodeIsStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        app::ChoiceList* sectors = f->sectorList();
        QCOMPARE(sectors->count(), 8);
        QCOMPARE(sectors->currentIndex(), -1); // the demo partner has none
        test::clickTool(fx, NavButton::Uredi);
        const int row = sectors->findText(name);
        QVERIFY(row >= 0);
        test::choose(f, "tip_pp", code);
        // The row was found by name and the choice made by code; both have to lead to the same
        // entry.
        QCOMPARE(sectors->currentIndex(), row);
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(storedText(fx, "1", "tip_pp"), code);
        // Going to the next partner and back makes the list find its entry again from the stored
        // code, instead of keeping the earlier choice.
        test::clickTool(fx, NavButton::Next);
        test::clickTool(fx, NavButton::Previous);
        QCOMPARE(sectors->currentText(), name);
    }

    // Kopiraj copies the partner's own name and address into the payer fields of the entry. It
    // replaces whatever is there, blanks included, and nothing reaches the table before Save.
    void kopirajOverwritesThePayerAndWaitsForSave()
    {
        CodeListFixture fx;
        fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
            engine::Cursor part(ws, "SIFRANTI", "PART");
            part.setOrder("sif_pp");
            QVERIFY(part.seek({"1"}));
            part.setValue("naz_pl_pp", "STARI PLAČNIK");
            // The partner has no second extra name line, so copying has to empty this one; a copy
            // that skipped blank fields would leave it.
            part.setValue("naz2_pl_pp", "DRUGA VRSTA");
            part.setValue("kraj_pl_pp", "Koper");
        });
        Sipart* f = openPartners(fx);
        QVERIFY(!f->kopirajButton()->isEnabled());
        test::clickTool(fx, NavButton::Uredi);
        QVERIFY(f->kopirajButton()->isEnabled());
        // Typed but not yet saved, so finding it among the payer fields shows that the copy takes
        // the values from the current entry, not from the stored row.
        test::enter(f, "naz1_pp", "PODRUŽNICA KRANJ");
        QTest::mouseClick(f->kopirajButton(), Qt::LeftButton);
        QCOMPARE(shown(f, "naz_pl_pp"), QString("ALPINA TRGOVINA D.O.O."));
        QCOMPARE(shown(f, "naz1_pl_pp"), QString("PODRUŽNICA KRANJ"));
        QCOMPARE(shown(f, "naz2_pl_pp"), QString());
        QCOMPARE(shown(f, "nas_pl_pp"), QString("Gorenjska cesta 5"));
        QCOMPARE(shown(f, "posta_pl_pp"), QString("4000"));
        QCOMPARE(shown(f, "kraj_pl_pp"), QString("Kranj"));
        // The form already shows the copied payer while the table still has the old one.
        QCOMPARE(storedText(fx, "1", "naz_pl_pp"), QString("STARI PLAČNIK"));
        test::clickTool(fx, NavButton::Save);
        QCOMPARE(storedText(fx, "1", "naz_pl_pp"), QString("ALPINA TRGOVINA D.O.O."));
        QCOMPARE(storedText(fx, "1", "naz2_pl_pp"), QString());
        QCOMPARE(storedText(fx, "1", "kraj_pl_pp"), QString("Kranj"));
    }

    void entryChangesWaitForSaveAndUndoBringsThemBack()
    {
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        QVERIFY(f->overview()->isEnabled());
        test::clickTool(fx, NavButton::Uredi);
        // The code of an existing partner can't be changed, and the overview is locked during the
        // edit, so no other row can be picked from it.
        QVERIFY(!f->codeEdit()->isEnabled());
        QVERIFY(!f->overview()->isEnabled());
        test::enter(f, "naz_pp", "DRUGO IME");
        // Typing alone writes nothing, so the table keeps the old name even before Undo.
        QCOMPARE(storedText(fx, "1", "naz_pp"), QString("ALPINA TRGOVINA D.O.O."));
        test::clickTool(fx, NavButton::Undo);
        QCOMPARE(shown(f, "naz_pp"), QString("ALPINA TRGOVINA D.O.O."));
        QCOMPARE(f->windowTitle(), QString("ALPINA TRGOVINA D.O.O."));
        QVERIFY(f->overview()->isEnabled());
        QCOMPARE(storedText(fx, "1", "naz_pp"), QString("ALPINA TRGOVINA D.O.O."));
    }

    // Clicking the header of the bank account column turns every mark around. Partner 2 is marked
    // beforehand, because with equal marks a click that set or cleared them all could pass for a
    // reversal.
    void reversingTheMarksTwiceRestoresThem()
    {
        CodeListFixture fx;
        fx.asAnotherStation("SIFRANTI", [](engine::Workspace& ws) {
            engine::Cursor part(ws, "SIFRANTI", "PART");
            part.setOrder("sif_pp");
            QVERIFY(part.seek({"2"}));
            part.setValue("izbira_pp", true);
        });
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        app::EnvelopePage* page = f->envelopes();
        QVERIFY(page->grid()->isEnabled());
        const QStringList partners{"1", "2", "3", "4", "5"};
        const QList<bool> before{false, true, false, false, false};
        // The marks as stored, then as the grid shows them.
        const auto marks = [&] {
            // Ten values: five from the table, then five from the grid. The grid is in code order
            // here, so row 0 is partner 1, which lets both halves be compared with the same
            // expected list.
            QList<bool> seen;
            for (const QString& p : partners)
                seen << storedMark(fx, p);
            for (int r = 0; r < partners.size(); ++r)
                seen << (page->model()->index(r, app::EnvelopeModel::IzbiraColumn).data(Qt::CheckStateRole)
                         == Qt::Checked);
            return seen;
        };
        const QList<bool> reversed{true, false, true, true, true};
        // Adding the lists joins them, so this expects the same five marks in the table and in the
        // grid.
        QCOMPARE(marks(), before + before);
        clickHeader(page, app::EnvelopeModel::ZiroColumn);
        QCOMPARE(marks(), reversed + reversed);
        clickHeader(page, app::EnvelopeModel::ZiroColumn);
        QCOMPARE(marks(), before + before);
        // The marks are written without opening an entry, so neither Save nor Undo has a part in
        // it.
        QVERIFY(!f->isEditing());
    }

    void aMarkAndABankAccountAreWrittenAtOnce()
    {
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        app::EnvelopeModel* model = f->envelopes()->model();
        QCOMPARE(model->headerData(app::EnvelopeModel::ZiroColumn, Qt::Horizontal).toString(), QString());
        // Row 2 in code order is partner 3, whose stored mark is checked below.
        const QModelIndex mark = model->index(2, app::EnvelopeModel::IzbiraColumn);
        QVERIFY(model->flags(mark) & Qt::ItemIsUserCheckable);
        // Writes to the table directly, as the next check finds the mark stored without Save.
        QVERIFY(model->setData(mark, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(storedMark(fx, "3"));
        QCOMPARE(mark.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        const QModelIndex ziro = model->index(0, app::EnvelopeModel::ZiroColumn);
        QVERIFY(model->flags(ziro) & Qt::ItemIsEditable);
        // The bank account is editable in the grid; the name in column 1 is not.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(model->setData(ziro, "SI56 0201 0009 8765 432"));
        QCOMPARE(storedText(fx, "1", "ziro_pp"), QString("SI56 0201 0009 8765 432"));
        QCOMPARE(ziro.data().toString(), QString("SI56 0201 0009 8765 432"));
        // "Vnos" shows the account the grid wrote, and an edit there starts from it.
        test::clickTab(f->pages(), Sipart::VnosPage);
        QCOMPARE(shown(f, "ziro_pp"), QString("SI56 0201 0009 8765 432"));
        test::clickTool(fx, NavButton::Uredi);
        // While an entry is open the grid is locked, so it can't write to the table alongside the
        // form.
        QVERIFY(!f->envelopes()->grid()->isEnabled());
        test::enter(f, "tel_pp", "04 201 00 00");
        test::clickTool(fx, NavButton::Save);
        QVERIFY(fx.prompter().shown.isEmpty());
        QCOMPARE(storedText(fx, "1", "tel_pp"), QString("04 201 00 00"));
        // Saving another field must not bring back the account number from before the grid changed
        // it.
        QCOMPARE(storedText(fx, "1", "ziro_pp"), QString("SI56 0201 0009 8765 432"));
        QVERIFY(f->envelopes()->grid()->isEnabled());
    }

    // Each row gives a column to click and the partner codes expected from top to bottom.
    void theHeadersOrderTheEnvelopes_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("codes");
        // By name: ALPINA, GRADNJE, KOVINAR, PEKARNA, SONČEK, which are partners 1, 4, 3, 5 and 2.
        QTest::newRow("Naziv") << 1 << QStringList{"1", "4", "3", "5", "2"};
        QTest::newRow("Naslov") << 2 << QStringList{"4", "5", "1", "3", "2"};
        QTest::newRow("Pošta orders nothing") << 3 << QStringList{"1", "2", "3", "4", "5"};
        // By town: Celje, Kranj, Ljubljana, Maribor, Novo mesto.
        QTest::newRow("Mesto") << 4 << QStringList{"3", "1", "4", "2", "5"};
    }
    void theHeadersOrderTheEnvelopes()
    {
        QFETCH(int, section);
        QFETCH(QStringList, codes);
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        app::EnvelopePage* page = f->envelopes();
        QCOMPARE(envelopeCodes(page), (QStringList{"1", "2", "3", "4", "5"}));
        clickHeader(page, section);
        QCOMPARE(envelopeCodes(page), codes);
        // The code column brings back the order the page started with, also after a header that
        // changed nothing.
        clickHeader(page, 0);
        QCOMPARE(envelopeCodes(page), (QStringList{"1", "2", "3", "4", "5"}));
    }

    void theEnvelopesOfTheMarkedPartners_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("DL, two marked") << "kuverta_dl" << QStringList{"2", "4"};
        QTest::newRow("C5, one marked") << "kuverta_c5" << QStringList{"5"};
        // Even without marks the report has one page, carrying the sender alone.
        QTest::newRow("none marked: an empty report") << "kuverta_dl" << QStringList{};
    }
    void theEnvelopesOfTheMarkedPartners()
    {
        QFETCH(QString, layout);
        QFETCH(QStringList, marked);
        CodeListFixture fx;
        // The marks are stored before the form opens, so the envelope page starts with them.
        markPartners(fx, marked);
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        QPushButton* pregled = f->envelopes()->previewButton();
        QVERIFY(pregled->isEnabled());
        // Serves as the user's pick in the file dialog, so it has to be queued before the click.
        fx.prompter().files << ":/reports/" + layout + ".layout";
        QTest::mouseClick(pregled, Qt::LeftButton);
        QCOMPARE(fx.prompter().kinds(), QStringList{"openFile"});
        app::reports::ReportPreview* preview = onlyPreview(fx);
        QVERIFY(preview);
        // Partner p + 1 is at index p, here and in the list of places below.
        const QStringList names{"ALPINA", "SONČEK", "KOVINAR", "GRADNJE", "PEKARNA"};
        // The sender lives in 1000 Ljubljana too: partner 4 is told by its street.
        const QStringList places{"4000 Kranj", "2000 Maribor", "3000 Celje", "Cesta v Mestni log 40", "8000 Novo mesto"};
        // One envelope a page, in code order; the sender on every page.
        for (int page = 1; page <= std::max<qsizetype>(1, marked.size()); ++page) {
            QVERIFY(preview->showPage(page));
            const QString text = preview->currentPageText();
            QVERIFY2(text.contains("DEMO PODJETJE D.O.O."), qPrintable(text));
            for (int p = 0; p < names.size(); ++p) {
                // For the marks 2 and 4, page 1 expects only index 1 and page 2 only index 3. With
                // no marks the first condition is false, which also keeps marked[page - 1] from
                // being read out of range.
                const bool here = page <= marked.size() && marked[page - 1] == QString::number(p + 1);
                // Compares with here instead of just looking for the name, so a partner appearing
                // on a wrong page fails too.
                QCOMPARE(text.contains(names[p]), here);
                QCOMPARE(text.contains(places[p]), here);
            }
        }
        // There must be no further page: page 3 for two marked partners, page 2 for the empty
        // report.
        QVERIFY(!preview->showPage(std::max<qsizetype>(1, marked.size()) + 1));
    }

    // No file is queued, so the layout dialog counts as cancelled. A partner is marked all the
    // same, so that a missing preview can't be put down to missing marks.
    void cancellingTheLayoutDialogShowsNothing()
    {
        CodeListFixture fx;
        markPartners(fx, {"1"});
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        QTest::mouseClick(f->envelopes()->previewButton(), Qt::LeftButton);
        QTest::mouseClick(f->envelopes()->printButton(), Qt::LeftButton);
        // Both buttons ask for the layout, so the prompt is recorded twice.
        QCOMPARE(fx.prompter().kinds(), (QStringList{"openFile", "openFile"}));
        QVERIFY(!onlyPreview(fx));
    }

    void tiskPrintsThePickedLayoutAfterThePrinterChoice()
    {
        CodeListFixture fx;
        markPartners(fx, {"3"});
        const QString layout = QDir(fx.dir.path()).filePath("moja_kuverta.layout");
        // Copies a built-in layout to a file on disk, to show that a layout from outside the
        // program's resources can be picked. QFile::copy returns false if it fails or the target
        // exists.
        QVERIFY(QFile::copy(":/reports/kuverta_dl.layout", layout));
        Sipart* f = openPartners(fx);
        // Shared with the form, so the test can still read asked after the printing.
        auto outputs = std::make_shared<PdfOutputs>();
        outputs->path = QDir(fx.dir.path()).filePath("kuverte.pdf");
        // Has to replace the outputs before the print button is clicked, or the test's printer
        // choice would not be used.
        f->setReportOutputs(outputs);
        test::clickTab(f->pages(), Sipart::KuvertePage);
        fx.prompter().files << layout;
        QTest::mouseClick(f->envelopes()->printButton(), Qt::LeftButton);
        QCOMPARE(fx.prompter().kinds(), QStringList{"openFile"});
        QCOMPARE(fx.prompter().shown.first().text, QString("Kuverta"));
        QCOMPARE(outputs->asked, 1);
        // The size is 0 for a missing file as well, so this covers both a file never written and
        // an empty one.
        QVERIFY(QFileInfo(outputs->path).size() > 0);
        QVERIFY(!onlyPreview(fx)); // printed, not previewed
    }

    // Fixes the columns and their order; the headers are field names with a capital first letter,
    // not translated titles.
    void theOverviewHasItsTwentyOneColumns()
    {
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        test::clickTab(f->pages(), Sipart::PregledPage);
        app::CursorTableModel* grid = f->overviewModel();
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Sif_pp",    "Naz_pp",    "Nas_pp",     "Posta_pp",  "Kraj_pp",   "Naz_pl_pp",
                                       "Nas_pl_pp", "Posta_pl_pp", "Kraj_pl_pp", "Izjava_pp", "Datum_izj", "Opombe_pp",
                                       "Sif_va",    "Kredit_pp", "Placano_pp", "Rabat",     "Tel_pp",    "Fax_pp",
                                       "Kon_os_pp", "Email",     "Www"}));
        QCOMPARE(grid->rowCount(), 5);
        // Second row, second column: the name of partner 2, which shows that the data lies under
        // the right header.
        QCOMPARE(grid->index(1, 1).data().toString(), QString("SONČEK D.O.O."));
    }

    void thePaymentTermsShowCodeNameAndDays()
    {
        CodeListFixture fx;
        Sipart* f = openPartners(fx);
        app::ChoiceList* terms = f->termList();
        QCOMPARE(terms->count(), 4);
        // The row is looked up by the stored value, so the test doesn't depend on the order of the
        // terms.
        const int row = terms->indexOfValue("30");
        QVERIFY(row >= 0);
        QCOMPARE(terms->currentIndex(), row); // partner 1 pays in 30 days
        // Behind each entry the list's model holds further columns: the name of the term in 1 and
        // its days in 2.
        QCOMPARE(terms->model()->index(row, 1).data().toString(), QString("30 DNI"));
        QCOMPARE(terms->model()->index(row, 2).data().toString(), QString("30"));
        test::clickTool(fx, NavButton::Next);
        // The list has to follow the record: partner 2 has the term 15.
        QCOMPARE(terms->currentIndex(), terms->indexOfValue("15"));
        QCOMPARE(f->windowTitle(), QString("SONČEK D.O.O."));
    }
};

GK_FORM_TEST_MAIN(SipartTest)
#include "Sipart_test.moc"
