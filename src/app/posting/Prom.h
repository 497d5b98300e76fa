#pragma once

#include "app/framework/Mkfform.h"
#include "app/posting/Promvnos.h"
#include "app/report/ReportRunner.h"
#include "domain/posting/LineRules.h"
#include "domain/posting/VatHandOver.h"
#include "engine/Decimal.h"

#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace gk::app {

class CursorTableModel;
class FieldBinder;

// PROM, the journal document form: one document at a time (the PROMGK lines sharing sif_nal),
// its lines and open items pending in the buffers until "save" writes them in one go.
class Prom : public Mkfform {
    Q_OBJECT
public:
    explicit Prom(MainWindow& main);

    // How the entry dialog runs: exec() unless told otherwise (tests act as the user would).
    using EntryRunner = std::function<void(Promvnos&)>;
    void setEntryRunner(EntryRunner runner) { m_entryRunner = std::move(runner); }
    // Receives the VAT-book forms an accepted line opens; the program opens them (VatBooks.h).
    using VatBookOpener = std::function<void(const QList<domain::VatBookEntry>&)>;
    void setVatBookOpener(VatBookOpener opener) { m_vatBooks = std::move(opener); }

    void first() override;
    void previous() override;
    void next() override;
    void last() override;
    void newRecord() override;
    void deleteRecord() override;
    bool save() override;
    bool undo() override;
    // The lines and open items in the buffers; the document on screen is never stored.
    bool hasPendingChanges() const override;
    void refresh() override;
    // Report `nalog` of the current line's document, in preview and on the printer.
    void pregled() override;
    void tisk() override;
    std::optional<reports::ReportRequest> nalogRequest();

    // "Dodaj" and "Protiknj".
    void dodaj();
    void protiknj();
    void sled();

    engine::Decimal naldebet() const { return m_naldebet; }
    engine::Decimal nalkredit() const { return m_nalkredit; }

    // The working record as this form holds it; "Promet Skupaj" shows PROM's stored totals
    // plus the lines pending here, not the totals of this buffer.
    engine::Cursor& workingRecord() { return *m_prom; }
    engine::Cursor& lines() { return *m_lines; }
    engine::Cursor& openItems() { return *m_openItems; }

    QLineEdit* documentField() const { return m_document; }
    QLineEdit* dateField() const { return m_date; }
    QComboBox* periodList() const { return m_period; }
    QTableView* linesGrid() const { return m_linesGrid; }
    QTableView* openItemsGrid() const { return m_openItemsGrid; }
    QPushButton* dodajButton() const { return m_dodaj; }
    QPushButton* protiknjButton() const { return m_protiknj; }
    // "Sled": the audit trail of the current document, for the levels that may read it.
    QPushButton* sledButton() const { return m_sled; }
    QLabel* documentDebit() const { return m_docDebit; }
    QLabel* documentCredit() const { return m_docCredit; }
    QLabel* turnoverDebit() const { return m_totDebit; }
    QLabel* turnoverCredit() const { return m_totCredit; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildTotals();
    void addLine(domain::LineOrigin origin);
    domain::DocumentHeader currentHeader() const;
    bool checkHeader(bool moveCursor);
    void showDocumentOfCurrentLine();
    // What refresh shows; `viewsJustRead`: the working record has just turned to another
    // document, so the views tied to it hold its first rows as read a moment ago.
    void redisplay(bool viewsJustRead);
    void mirror(engine::Cursor& view, engine::Cursor& source, bool viewsJustRead);
    void recomputeTotals();
    void writePeriod();
    void handOver(domain::LineOrigin origin, const OpenItemEntry& entry);

    engine::Cursor* m_prom = nullptr;     // this workstation's document: PROM's row, buffered
    engine::Cursor* m_turnover = nullptr; // PROM's stored row, for the overall totals
    engine::Cursor* m_lines = nullptr;
    engine::Cursor* m_openItems = nullptr;
    engine::Cursor* m_accounts = nullptr;
    engine::Cursor* m_partners = nullptr;
    engine::Cursor* m_costCentres = nullptr;
    engine::Cursor* m_periods = nullptr;
    // Cursors of their own for the grids and the totals: each shows the buffers of the form's
    // cursors, restricted to one document.
    engine::Cursor* m_linesView = nullptr;
    engine::Cursor* m_openItemsView = nullptr;
    CursorTableModel* m_linesModel = nullptr;
    CursorTableModel* m_openItemsModel = nullptr;
    FieldBinder* m_binder = nullptr;

    engine::Decimal m_naldebet{0, 2};
    engine::Decimal m_nalkredit{0, 2};
    EntryRunner m_entryRunner;
    VatBookOpener m_vatBooks;

    QLineEdit* m_document = nullptr;
    QLineEdit* m_date = nullptr;
    QComboBox* m_period = nullptr;
    QTableView* m_linesGrid = nullptr;
    QTableView* m_openItemsGrid = nullptr;
    QPushButton* m_dodaj = nullptr;
    QPushButton* m_protiknj = nullptr;
    QPushButton* m_sled = nullptr;
    QLabel* m_docDebit = nullptr;
    QLabel* m_docCredit = nullptr;
    QLabel* m_totDebit = nullptr;
    QLabel* m_totCredit = nullptr;
};

} // namespace gk::app
