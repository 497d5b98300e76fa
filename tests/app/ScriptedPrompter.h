#pragma once

#include "app/framework/Prompter.h"

#include <QQueue>
#include <QStringList>
#include <functional>

namespace gk::test {

// Answers the program's dialogs from a script and records what they said, so tests check
// texts and never see a modal box. An unexpected dialog is recorded and answered "cancel".
class ScriptedPrompter : public app::Prompter {
public:
    struct Shown {
        QString kind; // message, ask, abortRetryIgnore, openFile, chooseFolder, wait, locate
        QString title;
        QString text;
        app::Icon icon = app::Icon::None;
        bool defaultYes = false;
    };

    QQueue<bool> answers;             // ask
    QQueue<app::Choice> choices;      // abortRetryIgnore
    std::function<void()> whileAsked;  // what the user does while an Abort/Retry/Ignore is up
    QQueue<QString> files;            // openFile
    QQueue<QString> folders;          // chooseFolder
    QQueue<app::LocateAnswer> locates; // locateOrInstall
    QQueue<QString> passwords;         // password; none left answers "cancel"
    QList<Shown> shown;

    void message(const QString& title, const QString& text, app::Icon icon) override
    {
        shown.append({QStringLiteral("message"), title, text, icon, false});
    }
    bool ask(const QString& title, const QString& text, app::Icon icon, bool defaultYes) override
    {
        shown.append({QStringLiteral("ask"), title, text, icon, defaultYes});
        return answers.isEmpty() ? false : answers.dequeue();
    }
    app::Choice abortRetryIgnore(const QString& title, const QString& text, app::Icon icon) override
    {
        shown.append({QStringLiteral("abortRetryIgnore"), title, text, icon, false});
        if (whileAsked)
            whileAsked();
        return choices.isEmpty() ? app::Choice::Abort : choices.dequeue();
    }
    QString openFile(const QString& prompt, const QString&, const QString&) override
    {
        shown.append({QStringLiteral("openFile"), QString(), prompt});
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QString chooseFolder(const QString& title, const QString&) override
    {
        shown.append({QStringLiteral("chooseFolder"), title, QString()});
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    void waitWindow(const QString& text) override { shown.append({QStringLiteral("wait"), QString(), text}); }
    app::LocateAnswer locateOrInstall(const QString& prompt, const QString&) override
    {
        shown.append({QStringLiteral("locate"), QString(), prompt});
        return locates.isEmpty() ? app::LocateAnswer{} : locates.dequeue();
    }

    std::optional<QString> password(const QString& title, const QString& prompt) override
    {
        shown.append({QStringLiteral("password"), title, prompt});
        if (passwords.isEmpty())
            return std::nullopt;
        return passwords.dequeue();
    }

    QStringList kinds() const
    {
        QStringList k;
        for (const Shown& s : shown)
            k << s.kind;
        return k;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown& s : shown)
            t << s.text;
        return t;
    }
};

} // namespace gk::test
