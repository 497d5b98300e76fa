#pragma once

#include "app/framework/Mkfform.h"
#include "app/vat/VatBookSetup.h"
#include "domain/posting/VatHandOver.h"

#include <QHash>
#include <functional>
#include <memory>

class QLineEdit;

namespace gk::app {

class FieldBinder;
class VatBookPrint;

namespace reports {
class ReportOutputs;
}

// The record form of one VAT book (KNJIGAPR, KNJIGAIR, KNJIGAPREU, KNJIGAIREU, KNJIGAUV),
// built from the book's setup: the entry's fields under their headings, numbered at "new",
// checked and completed by the book's rules on "save", printed through the book's dialog.
// The entry is row-buffered: nothing reaches the book until save stores it, and undo drops
// a new entry again.
class VatBookForm : public Mkfform {
    Q_OBJECT
public:
    VatBookForm(MainWindow& main, const VatBookSetup& setup);

    // Opened from a posting: a new entry with the six values written in, left in editing.
    void startFromPosting(const domain::VatBookEntry& entry);

    void newRecord() override;
    void uredi() override;
    void deleteRecord() override;
    bool save() override;
    bool undo() override;
    void pregled() override;
    void tisk() override;
    void refresh() override;

    const VatBookSetup& setup() const { return m_setup; }
    engine::Cursor& book() const { return *m_book; }
    // The box of a field (a line edit, the period list or the remarks).
    QWidget* fieldWidget(const QString& field) const;
    QLineEdit* lineEdit(const QString& field) const;

    // How the print dialog runs: exec() unless told otherwise (tests act as the user would).
    using PrintRunner = std::function<void(VatBookPrint&)>;
    void setPrintRunner(PrintRunner runner) { m_printRunner = std::move(runner); }
    void setReportOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

private:
    void build();
    QWidget* buildBox(const VatBookField& field, QWidget* parent);
    void computeVat(const VatOfBase& pair);
    void focusField(const QString& field);
    void refuse(const QString& text, const QString& field);
    void leaveEditing();
    // The print dialog, then (for the import book, after "V redu") the output.
    void openPrint(bool print);
    // The number of a new entry is taken (by another window or station, or by a deleted
    // entry still holding its key): the entry takes the next free number and stays in editing.
    void renumberTaken();

    VatBookSetup m_setup;
    engine::Cursor* m_book = nullptr;
    engine::Cursor* m_periods = nullptr;
    FieldBinder* m_binder = nullptr;
    QHash<QString, QWidget*> m_boxes;
    std::int64_t m_recnoBeforeNew = 0;
    PrintRunner m_printRunner;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
