#pragma once

#include "app/framework/Prompter.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace gk::app {

// Shown when the settings table is not in the start folder: locate it, or create a new
// installation there with its first user, an administrator, and optionally a demo company.
class NewInstallationDialog : public QDialog {
    Q_OBJECT
public:
    NewInstallationDialog(QWidget* parent, const QString& startFolder);
    bool wantsLocate() const { return m_locate; }
    NewInstallation installation() const;

private:
    void tryAccept();

    bool m_locate = false;
    QStackedWidget* m_pages;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    QCheckBox* m_demo;
    QLabel* m_error;
};

// Why the typed first user cannot be created, or empty when it can.
QString newInstallationFault(const NewInstallation& install, const QString& repeatedPassword);

} // namespace gk::app
