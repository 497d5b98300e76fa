#include "app/framework/EntryBehaviour.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace gk::app {

namespace {

class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, edit, &QLineEdit::selectAll); // after a click has placed the caret
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void upperCaseAsTyped(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const int pos = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(pos);
    });
}

void selectAllOnEntry(QLineEdit* edit)
{
    edit->installEventFilter(new SelectAllOnFocus(edit));
}

} // namespace gk::app
