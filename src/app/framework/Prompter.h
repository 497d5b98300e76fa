#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace gk::app {

enum class Icon { None, Information, Exclamation, Stop, Question };

// The answer of an Abort/Retry/Ignore question.
enum class Choice { Abort, Retry, Ignore };

// What the person typed in the new-installation dialog.
struct NewInstallation {
    QString userCode;
    QString userName;
    QString password;
    bool demoCompany = false;
};

// The answer of the dialog shown when the settings table is not found.
struct LocateAnswer {
    enum Kind { Cancelled, Located, Install } kind = Cancelled;
    QString path;              // Located
    NewInstallation install;   // Install
};

// Every message box, question and file or folder dialog of the program goes through here.
// The program shows Qt dialogs; tests install a scripted prompter that records the texts and
// returns the answers, so no test ever clicks a real modal box.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A box with one OK button.
    virtual void message(const QString& title, const QString& text, Icon icon) = 0;
    // Yes/No; returns true for Yes. `defaultYes` chooses the default button.
    virtual bool ask(const QString& title, const QString& text, Icon icon, bool defaultYes) = 0;
    // Abort, Retry and Ignore, Abort being the default.
    virtual Choice abortRetryIgnore(const QString& title, const QString& text, Icon icon) = 0;
    // A file-open dialog whose file-name prompt reads `prompt`; empty when cancelled.
    virtual QString openFile(const QString& prompt, const QString& folder, const QString& filter) = 0;
    // A folder-choice dialog; empty when cancelled.
    virtual QString chooseFolder(const QString& title, const QString& folder) = 0;
    // A window that stays until the user presses a key or clicks.
    virtual void waitWindow(const QString& text) = 0;
    // The settings table is missing: locate it, create a new installation, or give up.
    virtual LocateAnswer locateOrInstall(const QString& prompt, const QString& startFolder) = 0;
    // A password typed unseen; nothing when cancelled.
    virtual std::optional<QString> password(const QString& title, const QString& prompt) = 0;
    // OK/Cancel, OK the default; true for OK. A prompter that has no such box asks Yes/No.
    virtual bool okCancel(const QString& title, const QString& text, Icon icon) { return ask(title, text, icon, true); }
};

// The program's prompter: real Qt dialogs over the given parent window.
class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(const QString& title, const QString& text, Icon icon) override;
    bool ask(const QString& title, const QString& text, Icon icon, bool defaultYes) override;
    Choice abortRetryIgnore(const QString& title, const QString& text, Icon icon) override;
    QString openFile(const QString& prompt, const QString& folder, const QString& filter) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    void waitWindow(const QString& text) override;
    LocateAnswer locateOrInstall(const QString& prompt, const QString& startFolder) override;
    bool okCancel(const QString& title, const QString& text, Icon icon) override;
    std::optional<QString> password(const QString& title, const QString& prompt) override;

private:
    QWidget* m_parent;
};

} // namespace gk::app
