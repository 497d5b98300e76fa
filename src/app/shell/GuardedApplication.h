#pragma once

#include <QApplication>

namespace gk::app {

class Prompter;

// The program's application object. The last net under the action guard: an exception that
// an event handler let through is shown through the prompter instead of ending the program
// with every pending line. Before the prompter is set (the start-up), exceptions pass.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    void setPrompter(Prompter* prompter) { m_prompter = prompter; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompter* m_prompter = nullptr;
};

} // namespace gk::app
