/*
 * Builds the print dialog of one VAT book and turns what is entered into a report over that book's
 * entries. The constructor chooses the boxes by book, bounds() reads them, and output() makes one
 * condition of them that decides whether there is anything to print, what the report reads and
 * which entries are marked afterwards. Reports read the run's workspace, which needs KPI attached
 * first, while the check and the marking go through the book form's workspace. For the import book
 * the button just closes the dialog, so whoever opened it has to call output().
 */
#include "app/vat/VatBookPrint.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"
#include "app/framework/ReportButtons.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/vat/PeriodChoice.h"
#include "app/vat/VatBookSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gk::app {

namespace {

using domain::VatBook;

// The fixed texts of one book's dialog: its object name, its window title and the name its report
// is requested by.
struct PrintSetup {
    const char* name;
    QString caption;
    QString report;
};

// Without a default label, a compiler that warns about unhandled enum values can point out a new
// book. Import breaks out to the last return, so every path returns a setup.
PrintSetup printSetup(VatBook book)
{
    switch (book) {
    case VatBook::Received:
        return {"KNJIGAPRIZ", QStringLiteral("Izpis knjige prejetih računov"), QStringLiteral("knjigapr")};
    case VatBook::Issued:
        return {"KNJIGAIRIZ", QStringLiteral("Izpis knjige Izdanih računov"), QStringLiteral("knjigair")};
    case VatBook::ReceivedEu:
        return {"KNJIGAPREUIZ", QStringLiteral("Izpis knjige prejetih računov"), QStringLiteral("knjigapreu")};
    case VatBook::IssuedEu:
        return {"KNJIGAIREUIZ", QStringLiteral("Izpis knjige Izdanih računov"), QStringLiteral("knjigaireu")};
    case VatBook::Import:
        break;
    }
    return {"KNJIGAUVIZ", QStringLiteral("Izpis knjige Uvoza"), QStringLiteral("knjigauv")};
}

// The pointer to the input object is not kept: bounds() finds it again through EntryInput::of and
// casts it unchecked to NumberInput. A box read as a number must therefore be made here, and one
// read as a date in dateBox.
QLineEdit* numberBox(QWidget* parent, MainWindow& main, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    new NumberInput(edit, main.prompter(), {10, 0, false});
    return edit;
}

QLineEdit* dateBox(QWidget* parent, MainWindow& main, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    new DateInput(edit, main.prompter());
    return edit;
}

} // namespace

VatBookPrint::VatBookPrint(MainWindow& main, VatBook book, engine::Workspace& workspace, engine::Cursor& periods,
                           QWidget* parent)
    : QDialog(parent), m_main(main), m_book(book), m_workspace(workspace)
{
    const PrintSetup setup = printSetup(book);
    setObjectName(QString::fromLatin1(setup.name));
    setWindowTitle(setup.caption);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Captures row by reference, so each pair takes the next grid row and the check boxes and
    // buttons follow below.
    const auto pair = [&](const QString& caption, QWidget* from, QWidget* to) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(from, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("do"), this), row, 2);
        grid->addWidget(to, row, 3);
        ++row;
    };
    m_numberFrom = numberBox(this, main, "od_st");
    m_numberTo = numberBox(this, main, "do_st");
    pair(QStringLiteral("Od številke knjižbe"), m_numberFrom, m_numberTo);
    m_dateFrom = dateBox(this, main, "od_datum");
    m_dateTo = dateBox(this, main, "do_datum");
    pair(QStringLiteral("Datum dokumenta"), m_dateFrom, m_dateTo);
    // The other books leave both period lists null, which bounds() tests before reading them.
    if (book == VatBook::IssuedEu) {
        m_periodFrom = periodChoice(periods, this, true);
        m_periodFrom->setObjectName(QStringLiteral("od_ob"));
        m_periodTo = periodChoice(periods, this, true);
        m_periodTo->setObjectName(QStringLiteral("do_ob"));
        pair(QStringLiteral("Šifra obdobja"), m_periodFrom, m_periodTo);
    }
    m_unprinted = new QCheckBox(QStringLiteral("Izpis samo neizpisanih knjižb"), this);
    m_unprinted->setEnabled(domain::vatBookTable(book).printedFlag);
    grid->addWidget(m_unprinted, row++, 0, 1, 4);
    if (book == VatBook::Received) {
        m_old = new QCheckBox(QStringLiteral("Izpis do 30.04.2004"), this);
        grid->addWidget(m_old, row++, 0, 1, 4);
    }
    if (book == VatBook::Import) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        m_vRedu = new QPushButton(QStringLiteral("V redu"), this);
        m_vRedu->setDefault(true);
        buttons->addWidget(m_vRedu);
        // No report runs here; accept() ends the dialog once acceptEntries has passed.
        connect(m_vRedu, &QPushButton::clicked, this, [this] {
            if (acceptEntries(this))
                accept();
        });
        grid->addLayout(buttons, row, 0, 1, 4);
    } else {
        // Either button runs its printout and closes the dialog.
        const ReportButtons buttons = reportButtons(*this, m_main.prompter(), [this] { output(false); accept(); },
                                                    [this] { output(true); accept(); });
        m_pregled = buttons.pregled;
        m_natisni = buttons.natisni;
        grid->addLayout(buttons.row, row, 0, 1, 4);
    }
}

VatBookPrint::~VatBookPrint() = default;

report::VatPrintBounds VatBookPrint::bounds() const
{
    report::VatPrintBounds b;
    const auto number = [](QLineEdit* edit) {
        return static_cast<NumberInput*>(EntryInput::of(edit))->number().units();
    };
    const auto date = [](QLineEdit* edit) { return static_cast<DateInput*>(EntryInput::of(edit))->date(); };
    b.numberFrom = number(m_numberFrom);
    b.numberTo = number(m_numberTo);
    b.dateFrom = date(m_dateFrom);
    b.dateTo = date(m_dateTo);
    // A list with nothing selected has index -1 and yields an empty string instead of a call to
    // valueAt(-1). Without the lists, both period bounds keep the struct's defaults.
    if (m_periodFrom) {
        b.periodFrom = m_periodFrom->currentIndex() < 0 ? QString() : m_periodFrom->valueAt(m_periodFrom->currentIndex());
        b.periodTo = m_periodTo->currentIndex() < 0 ? QString() : m_periodTo->valueAt(m_periodTo->currentIndex());
    }
    // A disabled box counts as unticked even if code has checked it.
    b.onlyUnprinted = m_unprinted->isEnabled() && m_unprinted->isChecked();
    return b;
}

QString VatBookPrint::reportName() const
{
    // m_old exists for the received book alone. Ticking it changes just the report's name;
    // output() takes the query and the condition the same way for both layouts.
    if (m_old && m_old->isChecked())
        return QStringLiteral("knjigaprold");
    return printSetup(m_book).report;
}

bool VatBookPrint::output(bool print)
{
    if (!runGuarded(m_main.prompter(), nullptr, [this] { ensureVatBooksForReports(m_main.session()); }))
        return false;
    const report::VatPrintBounds b = bounds();
    reports::ReportRequest request;
    request.name = reportName();
    request.data = report::vatBookQuery(m_book);
    request.condition = report::vatPrintCondition(m_book, b);
    // Filled inside the lambda, because runGuarded's own result tells whether the work went
    // through, not what it found.
    bool any = false;
    if (!runGuarded(m_main.prompter(), nullptr,
                    [&] { any = domain::hasEntries(m_workspace, m_book, request.condition); }))
        return false;
    if (!any) {
        m_main.prompter().message(QStringLiteral("Stop"), QStringLiteral("Ni knjižbe"), Icon::Exclamation);
        return false;
    }
    reports::ReportRunner runner(m_main, m_outputs);
    if (!print)
        return runner.preview(request) != nullptr;
    if (!runner.print(request))
        return false;
    // Marked by the same condition the printout read, so exactly what was printed is marked.
    bool done = false;
    // done is set as the last step, so it stays false if the marking throws. marked() is emitted
    // when at least one entry was marked.
    runGuarded(m_main.prompter(), &m_workspace, [&] {
        if (domain::markPrinted(m_workspace, m_book, request.condition) > 0)
            emit marked();
        done = true;
    });
    return done;
}

} // namespace gk::app
