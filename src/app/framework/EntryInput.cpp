/*
 * Checks typed dates and numbers as the user leaves a field. The base class handles keys, focus
 * and messages, while the subclasses supply refusal() and shownForm(), both read afresh from the
 * text. Tab and acceptEntries go through accept(); leaving in other ways is caught by the
 * focus-out event, which sets m_refusedOnLeave so that an accept() following it does not repeat
 * the message.
 */
#include "app/framework/EntryInput.h"

#include "app/framework/DisplayFormat.h"
#include "app/framework/Prompter.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace gk::app {

EntryInput::EntryInput(QLineEdit* edit, Prompter& prompter) : QObject(edit), m_edit(edit), m_prompter(prompter)
{
    // The text is read when the field is left, never cut while typing.
    edit->setMaxLength(40);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this] { m_refusedOnLeave = false; });
}

EntryInput* EntryInput::of(const QWidget* edit)
{
    // Works because the constructor makes the input a direct child of its line edit. Null when the
    // widget is null or has no such input.
    return edit ? edit->findChild<EntryInput*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool EntryInput::accept()
{
    const QString why = refusal();
    if (why.isEmpty()) {
        tidy();
        return true;
    }
    // The flag silences one message only and is cleared at once; the text is refused either way.
    if (!m_refusedOnLeave)
        m_prompter.message(QStringLiteral("Napaka"), why, Icon::Stop);
    m_refusedOnLeave = false;
    keepCursor();
    return false;
}

void EntryInput::tidy()
{
    const QString shown = shownForm();
    if (shown != m_edit->text())
        m_edit->setText(shown);
}

void EntryInput::keepCursor()
{
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
}

bool EntryInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Decided before the focus moves, so that a refused text never lets it go.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows the key, so the focus stays. An accepted text lets the key go on
        // and move it.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !accept())
            return true;
        break;
    }
    case QEvent::FocusIn:
        m_refusedOnLeave = false;
        break;
    case QEvent::FocusOut: {
        // A message box or a popup taking the focus is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A field that is no longer visible is not checked either, so hiding its form raises no
        // message.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !m_edit->isVisible())
            break;
        const QString why = refusal();
        if (why.isEmpty()) {
            tidy();
            break;
        }
        m_prompter.message(QStringLiteral("Napaka"), why, Icon::Stop);
        // Set after the message, since a FocusIn arriving while it is shown would clear the flag.
        m_refusedOnLeave = true;
        // Queued because the focus is still on its way to another widget; taking it back waits
        // until that change is done.
        QMetaObject::invokeMethod(this, [this] { keepCursor(); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool acceptEntries(QWidget* root)
{
    // Disabled fields are skipped, as the user could not correct them. The search ends at the
    // first refusal, so one message at most is shown and the cursor stays in that field.
    for (EntryInput* input : root->findChildren<EntryInput*>())
        if (input->edit()->isEnabled() && !input->accept())
            return false;
    return true;
}

// ---------------------------------------------------------------- dates

DateInput::DateInput(QLineEdit* edit, Prompter& prompter) : EntryInput(edit, prompter)
{
}

QString DateInput::refusal() const
{
    return readDate(edit()->text()).refusal;
}

QDate DateInput::date() const
{
    // Read from the text on each call, so it cannot differ from what refusal() judged.
    return readDate(edit()->text()).date;
}

void DateInput::setDate(const QDate& date)
{
    edit()->setText(formatDate(date));
}

QString DateInput::shownForm() const
{
    return formatDate(date());
}

// ---------------------------------------------------------------- numbers

NumberInput::NumberInput(QLineEdit* edit, Prompter& prompter, NumberLimits limits)
    : EntryInput(edit, prompter), m_limits(limits)
{
    edit->setAlignment(Qt::AlignRight);
}

QString NumberInput::refusal() const
{
    return readNumber(edit()->text(), m_limits).refusal;
}

engine::Decimal NumberInput::number() const
{
    return readNumber(edit()->text(), m_limits).value;
}

void NumberInput::setNumber(const engine::Decimal& value)
{
    edit()->setText(value.isZero() ? QString() : numberEntryText(value, m_limits.decimals));
}

QString NumberInput::shownForm() const
{
    const NumberReading r = readNumber(edit()->text(), m_limits);
    // An empty field stays empty, while a typed 0 is kept and rewritten as a number. setNumber
    // differs: it clears the field for any zero.
    return r.value.isZero() && edit()->text().trimmed().isEmpty() ? QString()
                                                                   : numberEntryText(r.value, m_limits.decimals);
}

} // namespace gk::app
