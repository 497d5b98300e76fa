#pragma once

#include "domain/posting/LedgerTools.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class IsciKon;
class MainWindow;

// The ledger-wide tools of posting share one thing: a data workspace of their own with the
// ledger and the code lists, not the caller's.
std::unique_ptr<engine::Workspace> ledgerWorkspace(MainWindow& main, const QString& name);

// ORSUMI, "Sumiranje": recomputes the overall turnover as soon as it is shown, then closes.
class Orsumi : public QDialog {
    Q_OBJECT
public:
    explicit Orsumi(MainWindow& main);
    // The work itself, also run by the journal document form after undo (from the kept
    // turnover there, which the lines' own transactions keep).
    static void recompute(MainWindow& main, domain::Recompute how = domain::Recompute::FromLines);

protected:
    void showEvent(QShowEvent* event) override;

private:
    MainWindow& m_main;
    bool m_done = false;
};

// ORPREVERI, "Preveri": the posting check, one message box per error found.
class Orpreveri : public QWidget {
    Q_OBJECT
public:
    explicit Orpreveri(MainWindow& main);
    QPushButton* checkButton() const { return m_check; }
    void check();

private:
    MainWindow& m_main;
    QPushButton* m_check;
};

// ORPRENOS_KONTO: moves every posting of one account to another. Both codes come through
// account lookups that add nothing: a code not in the chart is accepted.
class OrprenosKonto : public QWidget {
    Q_OBJECT
public:
    explicit OrprenosKonto(MainWindow& main);
    ~OrprenosKonto() override;
    QLineEdit* fromField() const;
    QLineEdit* toField() const;
    void zamenjaj();

private:
    MainWindow& m_main;
    std::unique_ptr<engine::Workspace> m_workspace; // the chart the lookups search
    std::unique_ptr<engine::Cursor> m_kopl;
    QString m_sifKon1;
    QString m_sifKon2;
    IsciKon* m_from = nullptr;
    IsciKon* m_to = nullptr;
};

} // namespace gk::app
