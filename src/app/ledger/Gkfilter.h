#pragma once

#include "report/LedgerReports.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class CodeChoice;
class DateInput;
class IsciKon;
class MainWindow;
class NumberInput;

// `gkfilter`, "Izbira vnosa": the report filter of the ledger. It holds the eight pairs of
// bounds, the report choices and "Analitično" / "Kumulativno", and reads what the user left
// in them; an instance adds its own choices and what "Pregled" and "Natisni" do. It stays
// open after either; the window's close box closes it.
class Gkfilter : public QWidget {
    Q_OBJECT
public:
    ~Gkfilter() override;

    // The bounds as the boxes hold them now.
    report::LedgerBounds bounds() const;
    const report::LedgerChoice& choice() const;
    bool kumulativno() const;

    QPushButton* pregledButton() const { return m_pregled; }
    QPushButton* natisniButton() const { return m_natisni; }

protected:
    // `choices`: the class's own four, then the instance's.
    Gkfilter(MainWindow& main, QList<report::LedgerChoice> choices);
    MainWindow& mainWindow() const { return m_main; }
    virtual void pregled() = 0;
    virtual void natisni() = 0;

private:
    void build();
    QList<report::LedgerChoice> m_choices;
    MainWindow& m_main;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_kopl;
    QString m_konto[2];
    QString m_protikonto[2];
    IsciKon* m_kontoBox[2] = {};
    IsciKon* m_protikontoBox[2] = {};
    CodeChoice* m_sm[2] = {};
    CodeChoice* m_up[2] = {};
    CodeChoice* m_ob[2] = {};
    NumberInput* m_zap[2] = {};
    DateInput* m_datum[2] = {};
    QLineEdit* m_nalog[2] = {};
    QButtonGroup* m_reports = nullptr;
    QRadioButton* m_kumulativno = nullptr;
    QPushButton* m_pregled = nullptr;
    QPushButton* m_natisni = nullptr;
};

} // namespace gk::app
