/*
 * Runs the partner form: an entry page with fields bound to the form's row, and an envelope page
 * that reads and writes PART through cursors of its own. The code field works on m_code, which
 * refresh fills from the row and the lookup's check either accepts or offers to add.
 * editingChanged holds the overview, the code lookup and the envelope page back while a partner is
 * being edited. Preview and print both let the user pick a layout file and build the same request
 * from its path.
 */
#include "app/codelists/Sipart.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/lookups/LookupField.h"

#include "app/codelists/ChoiceList.h"
#include "app/codelists/EnvelopePage.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/codelists/PartnerRules.h"
#include "engine/Cursor.h"
#include "report/LayoutLibrary.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace gk::app {

namespace {

const QString Sifranti = QStringLiteral("SIFRANTI");
const QString Part = QStringLiteral("PART");

QList<GridColumn> overviewColumns()
{
    static const char* const fields[] = {"sif_pp",     "naz_pp",      "nas_pp",    "posta_pp",  "kraj_pp",
                                         "naz_pl_pp",  "nas_pl_pp",   "posta_pl_pp", "kraj_pl_pp", "izjava_pp",
                                         "datum_izj",  "opombe_pp",   "sif_va",    "kredit_pp", "placano_pp",
                                         "rabat",      "tel_pp",      "fax_pp",    "kon_os_pp", "email",
                                         "www"};
    QList<GridColumn> columns;
    for (const char* f : fields) {
        // Each column is headed by its field's name with a capital initial.
        QString header = QString::fromLatin1(f);
        // For example, "sif_pp" is headed "Sif_pp". The first character is read unchecked, so no
        // name in the list may be empty.
        header[0] = header[0].toUpper();
        columns << GridColumn{QString::fromLatin1(f), header};
    }
    return columns;
}

CodeListSetup sipartSetup()
{
    return {QStringLiteral("SIPART"),        QString(), Sifranti, Part, QStringLiteral("sif_pp"),
            QStringLiteral("sif_pp"),        domain::requiredFields(QStringLiteral("SIPART")),
            overviewColumns(),               QStringLiteral("naz_pp"), QStringLiteral("part")};
}

} // namespace

Sipart::Sipart(MainWindow& main) : CodeListForm(main, sipartSetup())
{
    // A cursor of its own for finding the next free code, so that the search does not move the row
    // the form shows.
    m_codes = &openTable(Sifranti, Part);
    m_valu = &openTable(Sifranti, QStringLiteral("VALU"));
    // fillTerms reads the rows as the cursor gives them, so the payment terms are listed by code.
    m_valu->setOrder(QStringLiteral("sif_va"));
    // Only after m_valu is open: building the page fills the list of terms through that pointer,
    // which is null until then.
    buildEntryPage();

    // The grid gets its own cursor, since a header click changes the order and a reload goes back
    // to the first row; neither should touch the form's table.
    engine::Cursor& rows = openTable(Sifranti, Part);
    rows.setOrder(QStringLiteral("sif_pp"));
    engine::Cursor& writer = openTable(Sifranti, Part); // unbuffered: the marks take effect at once
    m_envelopes = new EnvelopePage(rows, writer, prompter());
    // This must become the tab with index 3, right after the three pages of every code list,
    // because pageShown compares the index with KuvertePage.
    pages()->addTab(m_envelopes, QStringLiteral("Kuverte"));
    onAction(m_envelopes->previewButton(), &QPushButton::clicked, this, [this] { previewEnvelopes(); });
    onAction(m_envelopes->printButton(), &QPushButton::clicked, this, [this] { printEnvelopes(); });
}

void Sipart::buildEntryPage()
{
    using Options = FieldBinder::Options;
    // Shared by the second and third name lines of both the partner and the payer.
    const Options name{0, false, true};
    m_codeLookup = new IsciPp(mainWindow(), table(), entryPage());
    // The code is saved and refused under its field's name.
    m_codeLookup->setObjectName(QStringLiteral("sif_pp"));
    m_codeLookup->setPolje(m_code, 10);
    m_codeLookup->setDodaj(true);
    // A row under the table settles the check at once; the offer to add the code comes only when
    // there is none.
    m_codeLookup->setValid([this] { return table().hasRow() || offerToAdd(m_code); });
    // Usable while browsing, which the state switches would not have.
    keepStateOnSwitch(m_codeLookup);
    setCodeLookup(m_codeLookup);
    addRow(QStringLiteral("Šifra "), m_codeLookup);
    captionFollows(addLine(QStringLiteral("Naziv"), QStringLiteral("naz_pp"), Options{30, false, true}));
    addLine(QString(), QStringLiteral("naz1_pp"), name);
    addLine(QString(), QStringLiteral("naz2_pp"), name);
    addLine(QStringLiteral("Naslov"), QStringLiteral("nas_pp"), Options{30, false, true});

    // Builds one row for post code and place, used for the partner and again for the payer. Each
    // field's name also serves as the object name of its edit, and the stretch factors share out
    // the width one to four.
    const auto placeRow = [this](const QString& post, const QString& place) {
        auto* row = new QWidget(entryPage());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* p = new QLineEdit(row);
        p->setObjectName(post);
        binder().bind(p, post, Options{4, false, true});
        auto* k = new QLineEdit(row);
        k->setObjectName(place);
        binder().bind(k, place, Options{20, false, true});
        h->addWidget(p, 1);
        h->addWidget(k, 4);
        addRow(QStringLiteral("Poštna številka in kraj"), row);
    };
    placeRow(QStringLiteral("posta_pp"), QStringLiteral("kraj_pp"));

    addLine(QStringLiteral("Telefon"), QStringLiteral("tel_pp"), Options{16, false, false});
    addLine(QStringLiteral("Fax"), QStringLiteral("fax_pp"), Options{16, false, false});
    addLine(QStringLiteral("Kontaktna oseba"), QStringLiteral("kon_os_pp"), Options{30, false, false});
    addLine(QStringLiteral("ID številka"), QStringLiteral("davcna_st"), Options{16, false, false});
    addLine(QStringLiteral("Matična številka"), QStringLiteral("maticna_st"), Options{16, false, false});
    auto* liable = new QCheckBox(QStringLiteral("Davčni zavezanec"), entryPage());
    liable->setObjectName(QStringLiteral("davcni_zav"));
    binder().bind(liable, QStringLiteral("davcni_zav"));
    addRow(liable);
    addLine(QStringLiteral("Žiro račun "), QStringLiteral("ziro_pp"), Options{30, false, false});

    m_sector = new ChoiceList(entryPage());
    m_sector->setObjectName(QStringLiteral("tip_pp"));
    QList<ChoiceList::Entry> sectors;
    // The list shows only the sector's name, while its code is the entry's value for tip_pp. These
    // entries are set once, unlike the payment terms, which are read again for each edit.
    for (const domain::Sector& s : domain::sectors())
        sectors << ChoiceList::Entry{{s.name}, s.code};
    m_sector->setEntries(sectors);
    binder().bind(m_sector, QStringLiteral("tip_pp"));
    addRow(QStringLiteral("Tip PP"), m_sector);

    auto* notes = new QPlainTextEdit(entryPage());
    notes->setObjectName(QStringLiteral("opombe_pp"));
    notes->setMaximumHeight(60);
    binder().bind(notes, QStringLiteral("opombe_pp"));
    addRow(QStringLiteral("Opombe"), notes);
    addLine(QStringLiteral("Privzet rabat v %"), QStringLiteral("rabat"), Options{6, false, false});
    addLine(QStringLiteral("Dovoljeni kredit"), QStringLiteral("kredit_pp"), Options{20, false, false});

    m_term = new ChoiceList(entryPage());
    m_term->setObjectName(QStringLiteral("sif_va"));
    // A first filling, so that the list has its entries while browsing too; editingChanged repeats
    // it when an edit begins.
    fillTerms();
    binder().bind(m_term, QStringLiteral("sif_va"));
    addRow(QStringLiteral("Privzeta šifra valute"), m_term);

    addRow(new QLabel(QStringLiteral("PODATKI O PLAČNIKU"), entryPage()));
    addLine(QStringLiteral("Naziv"), QStringLiteral("naz_pl_pp"), Options{30, false, true});
    addLine(QString(), QStringLiteral("naz1_pl_pp"), name);
    addLine(QString(), QStringLiteral("naz2_pl_pp"), name);
    addLine(QStringLiteral("Naslov"), QStringLiteral("nas_pl_pp"), Options{30, false, true});
    placeRow(QStringLiteral("posta_pl_pp"), QStringLiteral("kraj_pl_pp"));

    auto* copyRow = new QWidget(entryPage());
    auto* h = new QHBoxLayout(copyRow);
    h->setContentsMargins(0, 0, 0, 0);
    m_kopiraj = new QPushButton(QStringLiteral("Kopiraj"), copyRow);
    h->addWidget(m_kopiraj);
    h->addWidget(new QLabel(QStringLiteral("Prekopiraj podatke o dobavitelju"), copyRow), 1);
    addRow(copyRow);
    onAction(m_kopiraj, &QPushButton::clicked, this, [this] { kopiraj(); });
}

void Sipart::fillTerms()
{
    // The new list is built completely and then replaces the old one. Each entry shows code, name
    // and number of days, and the trimmed code is its value; an empty table leaves nothing to
    // choose.
    QList<ChoiceList::Entry> terms;
    for (bool on = m_valu->first(); on; on = m_valu->next()) {
        const QString code = m_valu->text(QStringLiteral("sif_va")).trimmed();
        terms << ChoiceList::Entry{{code, m_valu->text(QStringLiteral("naz_va")).trimmed(),
                                    m_valu->number(QStringLiteral("dni_va")).toString()},
                                   code};
    }
    m_term->setEntries(terms);
}

void Sipart::refresh()
{
    // Set before load, which shows the variable in the lookup. Without a row both the code and the
    // title become empty.
    m_code = table().hasRow() ? table().text(QStringLiteral("sif_pp")).trimmed() : QString();
    m_codeLookup->load();
    CodeListForm::refresh();
    setWindowTitle(table().hasRow() ? table().text(QStringLiteral("naz_pp")).trimmed() : QString());
}

void Sipart::newRecord()
{
    // No row yet: leaving the field with the proposed (or another) code offers to add it.
    pages()->setCurrentIndex(VnosPage);
    m_codeLookup->propose(domain::nextFreePartnerCode(*m_codes));
    codeEdit()->setFocus();
    // After the selection that entering the field makes, which would put the caret at the end.
    QTimer::singleShot(0, codeEdit(), [edit = codeEdit()] { edit->setCursorPosition(0); });
}

// Only switching off a field that has the focus is put off; all else happens at once. The queued
// call asks isEditing again instead of using the argument, so an edit that has ended by then
// leaves the field usable.
void Sipart::setCodeUsable(bool usable)
{
    // Left by Tab into the editing state, the field must not lose the focus under the key
    // that is moving it on: it goes off once the key is done.
    if (!usable && codeEdit()->hasFocus())
        QMetaObject::invokeMethod(this, [this] { m_codeLookup->setEnabled(!isEditing()); }, Qt::QueuedConnection);
    else
        m_codeLookup->setEnabled(usable);
}

void Sipart::kopiraj()
{
    if (!table().hasRow())
        return;
    // What is still in the field being typed belongs to the copy.
    binder().commitFocused();
    // The copy is made in the row, not in the controls, so the payer's fields show it only after
    // the refresh that follows.
    domain::copyPartnerToPayer(table());
    refresh();
}

QString Sipart::pickEnvelopeLayout()
{
    // The dialog starts in the ledger's folder. Both callers take an empty path as a cancelled
    // choice and do nothing.
    return prompter().openFile(QStringLiteral("Kuverta"), mainWindow().session().ledgerFolder, report::layoutFilter());
}

reports::ReportRequest Sipart::envelopeRequest(const QString& path) const
{
    reports::ReportRequest request;
    // The runner looks a layout up by name: the picked file's own path, without its suffix.
    const QString suffix = QString::fromLatin1(report::LayoutSuffix);
    // With a suffix of 4 characters, a path of 20 keeps its first 16. Upper and lower case count
    // as equal here, and a path that does not end in the suffix stays whole.
    request.name = path.endsWith(suffix, Qt::CaseInsensitive) ? path.chopped(suffix.size()) : path;
    request.data = report::RowQuery{Sifranti, Part, {}, {}, {QStringLiteral("sif_pp")}, true};
    // Limits the report to partners whose izbira_pp is true; the value is passed beside the text
    // and takes the place of the question mark.
    request.condition = {engine::quoteIdent(QStringLiteral("izbira_pp")) + QStringLiteral(" = ?"), {engine::Value(true)}};
    return request;
}

void Sipart::previewEnvelopes()
{
    const QString path = pickEnvelopeLayout();
    if (path.isEmpty())
        return;
    // Preview hands over the layout's text, so the file is read here, and a failure is reported
    // with its path and reason before any report starts.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter().message(QStringLiteral("Napaka"),
                           QStringLiteral("Datoteke %1 ni mogoče prebrati (%2).").arg(path, file.errorString()),
                           Icon::Stop);
        return;
    }
    reports::ReportRunner(mainWindow(), m_outputs)
        .previewText(QString::fromUtf8(file.readAll()), path, envelopeRequest(path));
}

void Sipart::printEnvelopes()
{
    // Unlike the preview, printing passes no text: the runner finds the layout by the name in the
    // request.
    const QString path = pickEnvelopeLayout();
    if (!path.isEmpty())
        reports::ReportRunner(mainWindow(), m_outputs).print(envelopeRequest(path));
}

void Sipart::editingChanged(bool editing)
{
    // The overview does not see the row being edited; it waits until the edit ends.
    overview()->setEnabled(!editing);
    // The lookup can jump to another partner, which must not happen in the middle of an edit.
    setCodeUsable(!editing);
    m_envelopes->setFormEditing(editing);
    if (editing) {
        // Payment terms added meanwhile in SIVALU are offered too.
        fillTerms();
        // The list of terms has just been replaced, so the bound controls take their values from
        // the row again and the list finds the row's term among the new entries.
        binder().load();
    }
}

void Sipart::pageShown(int index)
{
    CodeListForm::pageShown(index);
    // Partners may have been changed on the other pages since the grid was last read, so it is
    // read again each time the page is shown.
    if (index == KuvertePage)
        m_envelopes->reload();
}

} // namespace gk::app
