#pragma once

#include "domain/backup/BackupSet.h"

#include <QList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace gk::app {

class MainWindow;
class SafetyCopyBox;

// ORSHRA and ORREST share their face: a check box per table of the backup set (all ticked),
// its label, a progress bar over the eight tables, the start button and "Prekini".
class BackupForm : public QWidget {
    Q_OBJECT
public:
    QCheckBox* box(const QString& caption) const;
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    BackupForm(MainWindow& main, const QString& name, const QString& caption, const QString& startText);
    // The chosen folder, or empty after "Izberi mapo" has been said.
    QString chooseFolder();
    QList<domain::BackupTable> ticked() const;
    // The table's order number in the set, 1..8, which the progress bar shows when it is done.
    static int orderOf(const domain::BackupTable& t);
    virtual void start() = 0;
    // A form's own choice, between the progress bar and the buttons.
    void addOption(QWidget* option);

    MainWindow& m_main;

private:
    QList<QCheckBox*> m_boxes;
    QVBoxLayout* m_options;
    QProgressBar* m_bar;
    QPushButton* m_start;
    QPushButton* m_cancel;
};

// ORSHRA, "Shranjevanje": saves the ticked tables into a chosen folder, over as many media as
// they need.
class Orshra : public BackupForm {
    Q_OBJECT
public:
    explicit Orshra(MainWindow& main);
    // The free space of a target; tests put small media in place of the real drive.
    static void setFreeSpace(std::function<std::int64_t(const QString&)> freeSpace);

protected:
    void start() override;
};

// ORREST, "Restavriranje": replaces the ticked tables by their backups from a chosen folder,
// after the safety copy of the business year and the code lists, which a failure stops.
class Orrest : public BackupForm {
    Q_OBJECT
public:
    explicit Orrest(MainWindow& main);
    SafetyCopyBox* safetyCopy() const { return m_copy; }

protected:
    void start() override;

private:
    SafetyCopyBox* m_copy;
};

} // namespace gk::app
