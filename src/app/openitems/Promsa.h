#pragma once

#include "app/framework/Mkfform.h"
#include "engine/Cursor.h"
#include "engine/Decimal.h"

#include <QDate>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTableView;

namespace gk::app {

class TotalsBox;

class AgeingChart;
class IsciKon;
class IsciPp;
class OpenItemLinesModel;

// PROMSA, the open-items review: the partners of PART in name order, one at a time, with the
// partner's PROMSA lines in the chosen view and order, their totals, the unsigned balance and
// the open balance by age. Only the linked-document number of an open line can be changed,
// and it is stored when its cell is left.
class Promsa : public Mkfform {
    Q_OBJECT
public:
    enum class View { All, Open, Closed };

    explicit Promsa(MainWindow& main);

    // A review: nothing to add, edit, delete or print.
    void deleteRecord() override {}
    void refresh() override;

    // The day the ages are counted to; today unless a test says otherwise.
    void setToday(const QDate& today) { m_today = today; }

    IsciPp* partnerField() const { return m_partnerLookup; }
    IsciKon* accountField() const { return m_accountLookup; }
    QLineEdit* partnerName() const { return m_name; }
    QAbstractButton* viewButton(View view) const;
    QAbstractButton* bySequenceButton() const { return m_bySequence; }
    QAbstractButton* byLinkButton() const { return m_byLink; }
    QTableView* linesGrid() const { return m_grid; }
    QLabel* debitTotal() const;
    QLabel* creditTotal() const;
    QLabel* balance() const;
    AgeingChart* ageingChart() const { return m_chart; }

private:
    QWidget* buildPartner();
    QWidget* buildButtons();
    QWidget* buildTotals();
    void chooseView(View view);
    void chooseOrder(const QString& tag);
    bool storeLink(int row, const engine::Decimal& seen, const engine::Decimal& wanted);
    void showLines();

    engine::Cursor* m_part = nullptr;
    engine::Cursor* m_kopl = nullptr;
    engine::Cursor* m_lines = nullptr;  // the grid's, tied to the partner
    engine::Condition m_inView; // the view buttons' and the account's condition on the lines
    engine::Cursor* m_writer = nullptr; // the linked-document writes
    OpenItemLinesModel* m_model = nullptr;

    QString m_sifPp;    // the partner lookup's text
    QString m_konto;    // the account lookup's text
    QString m_filterKonto; // the account the view buttons last read
    View m_view = View::All;
    QString m_shownPartner;
    QDate m_today = QDate::currentDate();

    IsciPp* m_partnerLookup = nullptr;
    IsciKon* m_accountLookup = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_post = nullptr;
    QLineEdit* m_town = nullptr;
    QAbstractButton* m_viewButtons[3] = {};
    QAbstractButton* m_bySequence = nullptr;
    QAbstractButton* m_byLink = nullptr;
    QTableView* m_grid = nullptr;
    TotalsBox* m_totalsBox = nullptr;
    AgeingChart* m_chart = nullptr;
};

} // namespace gk::app
