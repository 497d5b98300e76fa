#pragma once

#include <QWidget>
#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class DateInput;
class IsciKon;
class MainWindow;

// ZAPIRANJE "Zapiranje " and ZAPIRANJE_AVT "Avtomatsko zapiranje ": the account and the
// closing date, a button that runs the closing and a progress bar; the form closes itself
// after a run. Automatic closing asks about each pair through the prompter.
class Zapiranje : public QWidget {
    Q_OBJECT
public:
    enum class Kind { ByLinkedDocument, Automatic };

    Zapiranje(MainWindow& main, Kind kind);
    ~Zapiranje() override;

    QLineEdit* accountField() const;
    QLineEdit* dateField() const { return m_date; }
    QPushButton* runButton() const { return m_run; }
    QProgressBar* progressBar() const { return m_progress; }

private:
    void zapiraj();

    MainWindow& m_main;
    Kind m_kind;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_kopl;
    QString m_konto;
    IsciKon* m_account = nullptr;
    QLineEdit* m_date = nullptr;
    DateInput* m_dateInput = nullptr;
    QPushButton* m_run = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace gk::app
