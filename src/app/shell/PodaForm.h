#pragma once

#include <QDialog>
#include <memory>

namespace gk::engine {
class Cursor;
class Workspace;
}

namespace gk::app {

class FieldBinder;
class Prompter;

// The company settings form: the one row of the settings table, every value written to the
// table the moment its field is left. Modal, maximised, on top, scrolling; no buttons, the
// close box ends it and what was typed is already stored.
class PodaForm : public QDialog {
    Q_OBJECT
public:
    PodaForm(const QString& podaPath, Prompter& prompter, QWidget* parent = nullptr);
    ~PodaForm() override;
    FieldBinder& binder() { return *m_binder; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    // The field left by closing: written through the action guard, false when refused or failed.
    bool commitTyped();

    Prompter& m_prompter;
    std::unique_ptr<engine::Workspace> m_workspace;
    std::unique_ptr<engine::Cursor> m_poda;
    FieldBinder* m_binder = nullptr;
};

} // namespace gk::app
