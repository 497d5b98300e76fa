#pragma once

#include "report/OpenItemReports.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QGridLayout;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class ChoiceList;
class CodeChoice;
class DateInput;
class IsciKon;
class IsciPp;
class MainWindow;
class NumberInput;

// `safilter`, "Izbira vnosa": the controls of the open-item printouts' filter: nine pairs of
// bounds, the report choice, the detailed or cumulative form and the two buttons. What the
// buttons do and how the bounds become a condition belong to the instance.
class Safilter : public QWidget {
    Q_OBJECT
public:
    explicit Safilter(MainWindow& main, QWidget* parent = nullptr);
    ~Safilter() override;

    // The bounds as the fields show them; codes as typed or picked, users as their codes.
    report::OpenItemBounds bounds() const;
    // 0-based index of the chosen report.
    int choice() const;
    bool cumulative() const;

    QLineEdit* partnerField(int which) const;
    QLineEdit* kontoField(int which) const;
    QLineEdit* protikontoField(int which) const;
    CodeChoice* userBox(int which) const { return m_user[which]; }
    QLineEdit* zapStField(int which) const { return m_zapSt[which]; }
    QLineEdit* datumField(int which) const { return m_datum[which]; }
    QLineEdit* vezniField(int which) const { return m_vezni[which]; }
    QLineEdit* valutaField(int which) const { return m_valuta[which]; }
    QLineEdit* nalogField(int which) const { return m_nalog[which]; }
    QRadioButton* choiceButton(int index) const;
    int choiceCount() const;
    QRadioButton* analiticnoButton() const { return m_analiticno; }
    QRadioButton* kumulativnoButton() const { return m_kumulativno; }
    QPushButton* pregledButton() const { return m_pregled; }
    QPushButton* natisniButton() const { return m_natisni; }

protected:
    // The instance's additions to the class's report choices.
    void addChoice(const QString& caption);
    virtual void pregled() = 0;
    virtual void natisni() = 0;
    MainWindow& mainWindow() const { return m_main; }

private:
    void buildBounds(QGridLayout* grid);

    MainWindow& m_main;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_stm, m_kopl, m_part;
    QString m_partner[2], m_konto[2], m_protikonto[2];
    IsciPp* m_partnerLookup[2] = {};
    IsciKon* m_kontoLookup[2] = {};
    IsciKon* m_protikontoLookup[2] = {};
    CodeChoice* m_user[2] = {};
    QLineEdit* m_zapSt[2] = {};
    QLineEdit* m_datum[2] = {};
    QLineEdit* m_vezni[2] = {};
    QLineEdit* m_valuta[2] = {};
    QLineEdit* m_nalog[2] = {};
    NumberInput* m_zapStInput[2] = {};
    NumberInput* m_vezniInput[2] = {};
    DateInput* m_datumInput[2] = {};
    DateInput* m_valutaInput[2] = {};
    QVBoxLayout* m_choices = nullptr;
    QButtonGroup* m_choiceGroup = nullptr;
    QRadioButton* m_analiticno = nullptr;
    QRadioButton* m_kumulativno = nullptr;
    QPushButton* m_pregled = nullptr;
    QPushButton* m_natisni = nullptr;
};

} // namespace gk::app
