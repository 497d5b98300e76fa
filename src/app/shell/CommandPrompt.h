#pragma once

#include "app/shell/CommandInterpreter.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace gk::app {

class Prompter;
struct Session;

// The command window: one input line along the bottom edge, the output of the commands
// written above it. Its history lives as long as the window.
class CommandPrompt : public QWidget {
    Q_OBJECT
public:
    CommandPrompt(Session& session, Prompter& prompter, CommandInterpreter::FormOpener openForm,
                  QStringList forms = {}, QWidget* parent = nullptr);
    // Whatever the window's statements left open ends with it.
    ~CommandPrompt() override;

    QLineEdit* input() const { return m_input; }
    QPlainTextEdit* output() const { return m_output; }
    const CommandHistory& history() const { return m_history; }

    // What Enter does with the input line.
    void enter();
    QSize sizeHint() const override { return {640, 360}; }

    static constexpr int InputCharacters = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Prompter& m_prompter;
    CommandInterpreter m_interpreter;
    CommandHistory m_history;
    QPlainTextEdit* m_output;
    QLineEdit* m_input;
};

} // namespace gk::app
