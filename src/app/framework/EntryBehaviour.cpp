/*
 * Attaches typing habits to edit fields through signals and an event filter, so no widget subclass
 * is needed. Each connection or filter ends with its field.
 */
#include "app/framework/EntryBehaviour.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

namespace gk::app {

namespace {

class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is only observed and still reaches the field.
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll); // after a click has placed the caret
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void upperCaseAsTyped(QLineEdit* edit)
{
    // textEdited comes from the user's typing and not from setText, so the rewrite does not call
    // itself. setText moves the caret to the end, hence the saved position.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const int pos = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(pos);
    });
}

void upperCaseAsTyped(QPlainTextEdit* edit)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        const QString text = edit->toPlainText();
        const QString upper = text.toUpper();
        // A letter whose capital is longer (ß) is left as typed rather than move the caret.
        if (upper == text || upper.size() != text.size())
            return;
        const int position = edit->textCursor().position();
        // setPlainText would emit textChanged again, so signals are held back during the rewrite.
        // It also resets the caret, which is put back afterwards.
        const QSignalBlocker block(edit);
        edit->setPlainText(upper);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

void selectAllOnEntry(QLineEdit* edit)
{
    // The field is the filter's parent and deletes it.
    edit->installEventFilter(new SelectAllOnFocus(edit));
}

} // namespace gk::app
