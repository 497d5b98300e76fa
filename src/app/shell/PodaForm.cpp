/*
 * Edits the first row of the PODA table in a scrolling form generated from a static list of lines.
 * The constructor attaches the table to a workspace of the form's own, opens a cursor, makes one
 * widget per listed field and ties each to its column through the binder, which then loads the
 * values. Both ways out, closeEvent and done, first go through commitTyped, so the field still
 * holding the focus is written or the form stays open.
 */
#include "app/shell/PodaForm.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/FieldBinder.h"
#include "app/shell/Setit.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace gk::app {

namespace {

// The field name serves both as the column to bind and as the widget's object name.
struct Entry {
    const char* field;
    int width; // entry mask; 0 = the field's width
};

// One grid row: the label in column 0, the entries from column 1 rightwards. With multiLine set,
// the entries become plain text boxes and their width is not used.
struct Line {
    const char* label;
    QList<Entry> entries;
    bool multiLine = false;
};

// The order here is the order on screen. A new field needs only an entry in this list, as the
// constructor builds whatever it finds.
const QList<Line>& lines()
{
    static const QList<Line> l = {
        {"Naziv", {{"naz_po", 30}}},
        {"Naslov", {{"nas_po", 30}}},
        {"Pošta", {{"posta_po", 0}, {"kraj_po", 20}}},
        {"Žiro račun", {{"zr_po", 30}, {"zr1_po", 2}, {"zr2_po", 30}}},
        {"Direktor", {{"direktor_p", 30}}},
        {"Zaokroževanje na št ničel", {{"nicle", 0}}},
        {"Davčna številka", {{"davcna_st", 13}}},
        {"Matična številka", {{"maticna_sr", 13}}},
        {"Osnovni kapital", {{"kapital", 0}}},
        {"Številka SRG in št. vložka", {{"srg_st", 10}, {"st_vlozka", 0}}},
        {"Telefon in fax", {{"tel_st", 15}, {"fax_st", 15}}},
        {"Sodišče", {{"sodisce", 0}}},
        {"Www:", {{"www", 30}}},
        {"Elektronski naslov", {{"email", 30}}},
        {"Ključ nakazovalca", {{"placa_kluc", 6}}},
        {"POS naslov", {{"naz_po1", 30}, {"naz_po2", 30}}},
        {"POS naslov", {{"naz_po3", 30}, {"nas_po1", 30}}},
        {"POS naslov", {{"nas_po2", 30}}},
        {"POS naslov", {{"nas_po3", 30}}},
        {"Šifra dejavnosti", {{"sif_dej", 0}}},
        {"Šifra KP", {{"sif_kol", 0}}},
        {"Pot GK", {{"pot_gk", 0}}, true},
        {"Pot COMMON", {{"pot_common", 0}}, true},
        {"Pot KPI", {{"pot_kpi", 0}}, true},
        {"Pot MKF", {{"pot_mkf", 0}}, true},
        {"Pot OS", {{"pot_os", 0}}, true},
        {"Pot ZIP", {{"pot_zip", 0}}, true},
        {"Pot Plače", {{"pot_pl", 0}}, true},
        {"Pot Dnevnik", {{"pot_dnev", 0}}, true},
    };
    return l;
}

} // namespace

PodaForm::PodaForm(const QString& podaPath, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_workspace(std::make_unique<engine::Workspace>(QStringLiteral("Nastavitev")))
{
    setObjectName(QStringLiteral("PODA"));
    setWindowTitle(QStringLiteral("Nastavitev "));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    m_workspace->attach(podaPath, QStringLiteral("PODA"));
    setit(*m_workspace);
    m_poda = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("PODA"), QStringLiteral("PODA"));
    // Everything reads the table's first row; a table left without one gets it here, so
    // what is typed has a place to go.
    if (!m_poda->first())
        m_poda->append();
    m_binder = new FieldBinder(*m_poda, prompter, this);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    int row = 0;
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('W'));
    for (const Line& line : lines()) {
        grid->addWidget(new QLabel(QString::fromUtf8(line.label), content), row, 0, Qt::AlignTop);
        int column = 1;
        for (const Entry& e : line.entries) {
            const QString field = QString::fromLatin1(e.field);
            if (line.multiLine) {
                auto* edit = new QPlainTextEdit(content);
                edit->setObjectName(field);
                // Tab moves to the next field instead of putting a tab character into the text.
                edit->setTabChangesFocus(true);
                edit->setFixedHeight(fontMetrics().lineSpacing() * 3);
                m_binder->bind(edit, field);
                grid->addWidget(edit, row, column++, 1, 3);
            } else {
                auto* edit = new QLineEdit(content);
                edit->setObjectName(field);
                m_binder->bind(edit, field, {e.width, false, true});
                // Seven tenths of a W per character, plus 12 pixels, with at most 32 characters
                // counted. With a 10 pixel W, a length of 30 gives 222 and one of 100 stops at
                // 236. The length is read after bind, so a limit set there counts.
                edit->setMinimumWidth(charWidth * std::min(edit->maxLength(), 32) * 7 / 10 + 12);
                grid->addWidget(edit, row, column++);
            }
        }
        ++row;
    }
    // The longest line has three entries, in columns 1 to 3, so the empty column 4 takes the spare
    // width. A fourth entry on a line would land in the stretched column.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
    scroll->setWidget(content);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Loaded last, when every field has been bound.
    m_binder->load();
    setWindowState(Qt::WindowMaximized);
}

// Members are destroyed before the base class deletes child objects, so without the explicit
// delete the binder would outlive m_poda. Deleting it here also removes it from its parent's
// children, so it is not deleted twice.
PodaForm::~PodaForm()
{
    // The binder goes before the cursor it writes to: a field losing the focus as the form is
    // torn down must find nothing to write.
    delete m_binder;
}

void PodaForm::closeEvent(QCloseEvent* event)
{
    // A text the field cannot hold keeps the form open, so that it is not lost unseen.
    if (!commitTyped()) {
        event->ignore();
        return;
    }
    event->accept();
    // For a visible dialog the base handler calls reject, which arrives in done, so commitTyped
    // runs a second time on this road.
    QDialog::closeEvent(event);
}

// Returning without the base call leaves the dialog open, whatever result was asked for.
void PodaForm::done(int result)
{
    if (!commitTyped()) // Esc ends the form too; what was typed is kept
        return;
    QDialog::done(result);
}

bool PodaForm::commitTyped()
{
    // Starts as false, so a commit that does not run to its end counts as refused.
    bool committed = false;
    runGuarded(m_prompter, m_workspace.get(), [&] { committed = m_binder->commitFocused(); });
    return committed;
}

} // namespace gk::app
