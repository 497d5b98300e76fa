#pragma once

#include "domain/maintenance/SafetyCopy.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace gk::app {

class Prompter;

// The safety copy as a tool form offers it before a step that cannot be undone: the check box
// "Naredi varnostno kopijo" (ticked when the form opens), the copy's progress, and where it went.
class SafetyCopyBox : public QWidget {
    Q_OBJECT
public:
    explicit SafetyCopyBox(QWidget* parent = nullptr);

    QCheckBox* checkBox() const { return m_tick; }
    QProgressBar* progressBar() const { return m_bar; }
    // What the box says about the last copy: empty before one was made.
    QLabel* whereLabel() const { return m_where; }
    QString lastFolder() const { return m_folder; }

    // Makes the copy when the box is ticked. False when it failed: the user has been told why
    // in an error message, nothing of the copy is left, and the step must not run.
    bool copyBefore(Prompter& prompter, const domain::SafetyCopyRequest& request);
    // Tells in a message where the copy went, for a form that closes once its step is done.
    void tellWhere(Prompter& prompter, const QString& title) const;

    // The free space a copy counts on; tests put a full drive in place of the real one.
    static void setFreeSpace(domain::FreeSpace freeSpace);

private:
    QCheckBox* m_tick;
    QProgressBar* m_bar;
    QLabel* m_where;
    QString m_folder;
};

} // namespace gk::app
