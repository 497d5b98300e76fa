/*
 * Lays out the command window and connects its keys to the interpreter and the history. Enter
 * echoes the line, runs it, remembers it and then reports an error; Up and Down are caught by an
 * event filter before the input line sees them. Output arrives through a callback that appends to
 * the read-only pane.
 */
#include "app/shell/CommandPrompt.h"

#include "app/framework/KeyRules.h"
#include "app/framework/Prompter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace gk::app {

CommandPrompt::CommandPrompt(Session& session, Prompter& prompter, CommandInterpreter::FormOpener openForm,
                             QStringList forms, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_interpreter(session, std::move(openForm), std::move(forms)),
      m_output(new QPlainTextEdit(this)), m_input(new QLineEdit(this))
{
    setObjectName(QStringLiteral("COMMAND_PROMPT"));
    // No caption and no minimise button on the frame it is shown in.
    setWindowTitle(QString());
    // FormRegistry::open() passes these hints on to the sub-window's frame, so the buttons are
    // chosen here.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_output->setFont(mono);
    m_output->setReadOnly(true);
    m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The output takes no focus, so typing stays in the input line, which is also the window's
    // focus proxy.
    m_output->setFocusPolicy(Qt::NoFocus);
    m_input->setFont(mono);
    m_input->installEventFilter(this);
    connect(m_input, &QLineEdit::returnPressed, this, &CommandPrompt::enter);
    keepOwnEnter(m_input);
    setFocusProxy(m_input);
    resize(sizeHint());
}

CommandPrompt::~CommandPrompt()
{
    // An exception leaving a destructor would end the program, and the rollback inside can fail.
    try {
        m_interpreter.endOpenTransaction();
    } catch (...) {
        // The program is past caring at this point: the connection rolls back when it closes.
    }
}

void CommandPrompt::enter()
{
    const QString line = m_input->text();
    // The line is left as typed: it is neither echoed, remembered nor cleared.
    if (CommandInterpreter::isQuit(line))
        return;
    m_output->appendPlainText(line);
    const QString error = m_interpreter.run(line, [this](const QString& text) { m_output->appendPlainText(text); });
    // Remembered after the run whether or not it failed, so a mistyped line can be recalled and
    // corrected.
    m_history.add(line);
    m_input->clear();
    m_output->verticalScrollBar()->setValue(m_output->verticalScrollBar()->maximum());
    if (!error.isEmpty())
        m_prompter.message(QStringLiteral("Napaka v ukazni vrstici"), error, Icon::Exclamation);
    m_input->setFocus();
}

bool CommandPrompt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (const auto entry = key == Qt::Key_Up ? m_history.back() : m_history.forward())
                m_input->setText(*entry);
            // The key is consumed even when the history has no further entry; the text in the line
            // then stays as it is.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPrompt::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The line keeps its 200 characters whatever the window's width, and its place at the
    // bottom edge whatever the height.
    const int lineHeight = m_input->sizeHint().height();
    const int character = m_input->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    const int frame = m_input->sizeHint().width() - character * 17; // QLineEdit's hint is 17 characters
    const int lineWidth = character * InputCharacters + frame;
    m_input->setGeometry(0, height() - lineHeight, std::max(lineWidth, 1), lineHeight);
    m_output->setGeometry(0, 0, width(), std::max(height() - lineHeight, 0));
}

} // namespace gk::app
