/*
 * One entry form serves several VAT books: the setup names the book, its order, fields, computed
 * amounts and checks, and the boxes and rules are made from it. Bound boxes write into a
 * row-buffered cursor, computed values go into the same buffer, and save() checks and completes
 * that buffer before storing it. Read-only boxes are not bound, so refresh() must follow a change
 * to their fields. Editing starts in newRecord() or uredi() and ends in leaveEditing(), reached
 * from save() or undo(); a refused save keeps the entry in the buffer.
 */
#include "app/vat/VatBookForm.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Prompter.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "app/vat/PeriodChoice.h"
#include "app/vat/VatBookPrint.h"
#include "app/vat/VatBookSession.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace gk::app {

namespace {

const QString Napaka = QStringLiteral("Napaka");

const QString ConflictText = QStringLiteral(
    "Knjižbo je medtem spremenila druga delovna postaja, zato ni shranjena. Vnos je ostal na zaslonu; "
    "z \"Razveljavi vnos\" ga opustite in vidite shranjene podatke.");

} // namespace

VatBookForm::VatBookForm(MainWindow& main, const VatBookSetup& setup) : Mkfform(main, setup.name), m_setup(setup)
{
    setWindowTitle(m_setup.caption);
    const QString kpi = domain::vatBooksAlias();
    workspace().attach(vatBooksPath(main.session()), kpi);
    m_book = &openTable(kpi, domain::vatBookTable(m_setup.book).table);
    // Row buffering holds changes back until store(), which is what lets save() refuse an entry
    // and undo() drop it.
    m_book->setBuffering(engine::Buffering::Row);
    m_book->setOrder(m_setup.order);
    setActivetable(m_book);
    // The periods cursor and the binder must both exist before build(), because the boxes made
    // there use them.
    m_periods = &openTable(kpi, QStringLiteral("OBDO"));
    m_periods->setOrder(QStringLiteral("sif_ob"));
    m_binder = new FieldBinder(*m_book, prompter(), this);
    build();
    m_book->first();
    refresh();
}

// ---------------------------------------------------------------- building

void VatBookForm::build()
{
    auto* columns = new QHBoxLayout(this);
    auto* entry = new QFormLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(entry);
    left->addStretch();
    auto* amounts = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(amounts);
    // Finds the group again by its heading, so amounts with the same heading share one box even
    // when other fields stand between them in the setup.
    QHash<QString, QFormLayout*> headings;
    QFormLayout* loose = nullptr; // amounts outside a heading, in the order they come
    for (const VatBookField& f : m_setup.fields) {
        if (f.kind != VatBookField::Amount) {
            entry->addRow(f.caption, buildBox(f, this));
            continue;
        }
        QFormLayout* target = nullptr;
        if (f.heading.isEmpty()) {
            if (!loose) {
                loose = new QFormLayout;
                amounts->addLayout(loose);
            }
            target = loose;
        } else {
            target = headings.value(f.heading);
            if (!target) {
                auto* group = new QGroupBox(f.heading, this);
                target = new QFormLayout(group);
                headings.insert(f.heading, target);
                amounts->addWidget(group);
            }
            // A group ends the run of loose amounts, so the next one without a heading starts a
            // new layout below it. Headings of none, A, none, A give a loose block, group A with
            // two rows, and a second loose block.
            loose = nullptr;
        }
        target->addRow(f.caption, buildBox(f, this));
    }
    amounts->addStretch();
    for (const VatOfBase& pair : m_setup.computed)
        // Connected after the binder, so the base is written before its VAT is computed.
        onAction(lineEdit(pair.base), &QLineEdit::editingFinished, this, [this, pair] { computeVat(pair); });
}

// Returns the widget for the form row, which for an amount is a wrapper around the box and its
// currency mark. The box itself is what m_boxes keeps under the field name, so focus and lookups
// reach the input and not the wrapper.
QWidget* VatBookForm::buildBox(const VatBookField& f, QWidget* parent)
{
    QWidget* box = nullptr;
    QWidget* shown = nullptr; // what the row shows: the box, or the box with its currency mark
    switch (f.kind) {
    case VatBookField::Period: {
        ChoiceList* list = periodChoice(*m_periods, parent);
        m_binder->bind(list, f.field);
        box = shown = list;
        break;
    }
    case VatBookField::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        // Tab moves on to the next box, as in the other fields, instead of entering a tab
        // character.
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 4);
        m_binder->bind(memo, f.field);
        if (f.upperCase)
            upperCaseAsTyped(memo);
        box = shown = memo;
        break;
    }
    default: {
        auto* edit = new QLineEdit(parent);
        if (f.readOnly) {
            // Filled by refresh(): the number with digit grouping, the total tax as computed.
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        } else {
            FieldBinder::Options options;
            options.entryWidth = f.entryWidth;
            options.upperCase = f.upperCase;
            if (f.kind == VatBookField::Number) {
                options.integerDigits = 10;
                options.negative = false;
            }
            m_binder->bind(edit, f.field, options);
        }
        if (f.kind == VatBookField::Amount || f.kind == VatBookField::Number)
            edit->setAlignment(Qt::AlignRight);
        // Wide enough for what the box takes: the largest amount, or the text's characters.
        const QString widest = f.kind == VatBookField::Amount ? QStringLiteral("-99.999.999.999,99")
                               : f.kind == VatBookField::Text ? QString(f.entryWidth, u'W')
                                                                : QStringLiteral("9.999.999.999");
        // W is a wide letter, so a text box takes three quarters of the measured width and the
        // others all of it, plus 12 pixels. Text measuring 200 gives 200 * 3 / 4 + 12 = 162; an
        // amount measuring 120 gives 132.
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widest) * (f.kind == VatBookField::Text ? 3 : 4) / 4
                              + 12);
        if (f.kind == VatBookField::Amount)
            edit->setMaximumWidth(edit->minimumWidth());
        box = shown = edit;
        if (f.kind == VatBookField::Amount) {
            auto* row = new QWidget(parent);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(edit);
            layout->addWidget(new QLabel(QStringLiteral("EUR"), row));
            shown = row;
        }
        break;
    }
    }
    box->setObjectName(f.field);
    m_boxes.insert(f.field, box);
    return shown;
}

QWidget* VatBookForm::fieldWidget(const QString& field) const
{
    return m_boxes.value(field);
}

// Null when the field has no box or its box is a memo or a period list. The callers use the result
// unchecked, so the setup must keep read-only fields and the bases of computed VAT in single-line
// boxes.
QLineEdit* VatBookForm::lineEdit(const QString& field) const
{
    return qobject_cast<QLineEdit*>(fieldWidget(field));
}

void VatBookForm::refresh()
{
    Mkfform::refresh();
    const bool row = m_book->hasRow();
    for (const VatBookField& f : m_setup.fields) {
        if (!f.readOnly)
            continue;
        // Starts empty, so a read-only box is cleared when the book has no row rather than keeping
        // the previous entry's value.
        QString text;
        if (row && f.kind == VatBookField::Number)
            text = QLocale().toString(static_cast<qlonglong>(m_book->number(f.field).units()));
        else if (row && f.kind == VatBookField::Amount)
            text = formatAmount(m_book->number(f.field));
        else if (row && f.kind == VatBookField::Date)
            text = formatDate(m_book->date(f.field));
        lineEdit(f.field)->setText(text);
    }
}

// ---------------------------------------------------------------- entry

void VatBookForm::computeVat(const VatOfBase& pair)
{
    // The signal also comes when a box is merely left, and outside editing that must not change
    // the entry.
    if (!isEditing() || !m_book->hasRow())
        return;
    m_book->setValue(pair.vat, engine::Value(domain::vatOf(m_book->number(pair.base), pair.rate)));
    // The VAT went into the cursor's buffer, not into its box; loading brings it to the screen.
    m_binder->load();
}

void VatBookForm::focusField(const QString& field)
{
    if (QWidget* w = fieldWidget(field))
        w->setFocus(Qt::OtherFocusReason);
}

void VatBookForm::refuse(const QString& text, const QString& field)
{
    prompter().message(Napaka, text, Icon::None);
    focusField(field);
}

void VatBookForm::newRecord()
{
    // Remembered before append() moves the cursor away, so that undo() can return to the entry
    // shown until now.
    m_recnoBeforeNew = m_book->recno();
    // The number is only a proposal: nothing reserves it, and save() deals with another station
    // having taken it before this entry is stored.
    const std::int64_t number = domain::nextEntryNumber(workspace(), m_setup.book);
    m_book->append();
    m_book->setValue(QStringLiteral("zap_st"), engine::Value::integer(number));
    m_book->setValue(QStringLiteral("datum_knj"), engine::Value(QDate::currentDate()));
    refresh();
    distoolbar();
    focusField(m_setup.focusOnNew);
}

void VatBookForm::startFromPosting(const domain::VatBookEntry& entry)
{
    // Must come first: it appends the row that the values below are written into, with its number
    // and today's posting date.
    newRecord();
    m_book->setValue(QStringLiteral("sif_dok"), engine::Value::integer(entry.invoice));
    m_book->setValue(QStringLiteral("datum_dok"), engine::Value(entry.documentDate));
    m_book->setValue(QStringLiteral("naz_pp"), engine::Value(entry.partnerName));
    m_book->setValue(QStringLiteral("davcna_st"), engine::Value(entry.vatNumber));
    m_book->setValue(QStringLiteral("sif_ob"), engine::Value(entry.period));
    // The EU books take the amount and leave the date of supply to the user.
    if (m_setup.takesAmount)
        m_book->setValue(QStringLiteral("promet"), engine::Value(entry.amount));
    if (m_setup.supplyDateFromInvoice)
        m_book->setValue(QStringLiteral("datum_dob"), engine::Value(entry.documentDate));
    // newRecord() refreshed the boxes before these values were set, so they are filled once more.
    refresh();
}

void VatBookForm::uredi()
{
    if (!m_book->hasRow())
        return;
    // The buffer starts from the entry as it is stored now.
    m_book->refresh();
    refresh();
    distoolbar();
    focusField(m_setup.focusOnNew);
}

void VatBookForm::deleteRecord()
{
    if (!m_setup.deletable) {
        prompter().message(Napaka, QStringLiteral("Brisanje ni mogoče"), Icon::None);
        return;
    }
    Mkfform::deleteRecord();
}

bool VatBookForm::save()
{
    // True also means that there was nothing to save.
    if (!isEditing())
        return true;
    if (!m_book->hasRow()) {
        leaveEditing();
        return true;
    }
    const domain::AmountOf amount = [this](const QString& field) {
        // An amount the book's table lacks counts as 0,00, so the shared checks and totals can ask
        // for fields that this book does not have.
        return m_book->def().fieldIndex(field) >= 0 ? m_book->number(field) : engine::Decimal(0, 2);
    };
    std::optional<domain::Refusal> refusal;
    switch (m_setup.check) {
    case VatBookSetup::Check::ReceivedBalance:
        refusal = domain::checkReceivedBalance(amount);
        break;
    case VatBookSetup::Check::IssuedBalance:
        refusal = domain::checkIssuedBalance(amount);
        break;
    case VatBookSetup::Check::PeriodGiven:
        refusal = domain::checkPeriodGiven(m_book->text(QStringLiteral("sif_ob")));
        break;
    }
    if (refusal) {
        refuse(refusal->text, refusal->field);
        return false;
    }
    // Set after the check and before the store, so the stored total follows the amounts in the
    // buffer and not the text in its read-only box.
    if (m_setup.totalTax != VatBookSetup::TotalTax::None) {
        const engine::Decimal total = m_setup.totalTax == VatBookSetup::TotalTax::Received
                                          ? domain::receivedTotalTax(amount)
                                          : domain::importTotalTax(amount);
        m_book->setValue(QStringLiteral("davek"), engine::Value(total));
    }
    // A book without a key would take a second entry of the same number (another window or
    // station numbered it at the same time): it is refused here as a keyed book refuses it.
    if (m_book->recno() < 0 && !domain::vatBookTable(m_setup.book).primaryKey
        && domain::numberTaken(workspace(), m_setup.book, m_book->number(QStringLiteral("zap_st")).units())) {
        renumberTaken();
        return false;
    }
    // On either refusal editing stays on and the buffer is kept. A taken number is replaced for
    // another try, while a conflict leaves it to the user to drop the entry with undo().
    const engine::StoreResult result = m_book->store();
    switch (result.status) {
    case engine::StoreResult::DuplicateKey:
        renumberTaken();
        return false;
    case engine::StoreResult::Conflict:
        prompter().message(Napaka, ConflictText, Icon::Stop);
        return false;
    case engine::StoreResult::Ok:
        break;
    }
    leaveEditing();
    // Sent after leaveEditing(), so a directly connected slot finds the boxes already refreshed.
    emit stored();
    return true;
}

void VatBookForm::renumberTaken()
{
    // Read before it is replaced, because the message names both numbers. If 17 is taken and the
    // next is 19, the buffer and the box get 19, and nothing is stored until the user saves again.
    const std::int64_t taken = m_book->number(QStringLiteral("zap_st")).units();
    const std::int64_t number = domain::nextEntryNumber(workspace(), m_setup.book);
    m_book->setValue(QStringLiteral("zap_st"), engine::Value::integer(number));
    refresh();
    prompter().message(Napaka,
                       QStringLiteral("Zaporedna številka %1 je že zasedena, zato knjižba ni shranjena. "
                                      "Knjižba ima zdaj številko %2; shranite jo znova.")
                           .arg(QLocale().toString(static_cast<qlonglong>(taken)),
                                QLocale().toString(static_cast<qlonglong>(number))),
                       Icon::Stop);
}

bool VatBookForm::undo()
{
    // Asked before revert(), which discards the new row; a negative record number marks a row not
    // yet stored.
    const bool wasNew = m_book->hasRow() && m_book->recno() < 0;
    m_book->revert();
    // Goes back to the entry shown before the new one: with 42 remembered, record 42 is tried, and
    // the first row is taken if it cannot be reached. Without a positive number to return to, the
    // first row is taken at once. A reverted existing entry needs no move.
    if (wasNew && !(m_recnoBeforeNew > 0 && m_book->gotoRecord(m_recnoBeforeNew)))
        m_book->first();
    leaveEditing();
    return true;
}

void VatBookForm::leaveEditing()
{
    enatoolbar();
    refresh();
}

// ---------------------------------------------------------------- printing

void VatBookForm::pregled()
{
    openPrint(false);
}

void VatBookForm::tisk()
{
    openPrint(true);
}

void VatBookForm::openPrint(bool print)
{
    VatBookPrint dialog(mainWindow(), m_setup.book, workspace(), *m_periods, window());
    dialog.setReportOutputs(m_outputs);
    // Marking entries in the dialog can change the row shown here, so it is read again; otherwise
    // the boxes would keep the values from before.
    connect(&dialog, &VatBookPrint::marked, this, [this] {
        m_book->refresh();
        refresh();
    });
    // A runner, when set, stands in for exec() and has to leave the dialog's result set, since
    // that decides below whether anything is output.
    if (m_printRunner)
        m_printRunner(dialog);
    else
        dialog.exec();
    // The import book's dialog only fixes the bounds; closed without "V redu" it runs nothing.
    if (dialog.vReduButton() && dialog.result() == QDialog::Accepted)
        dialog.output(print);
}

} // namespace gk::app
