/*
 * Carries values both ways between entry widgets and the fields of one cursor. Binding records a
 * widget's field in m_fields and hooks the signal or event that means the user is done with it.
 * load() fills the widgets, notes the row in m_shownRecno and each shown text in m_lastWritten;
 * write() compares against both, so an unchanged text or one typed for another row is not stored.
 * After the cursor moves, load() therefore has to run before new entries are accepted.
 */
#include "app/framework/FieldBinder.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/EntryInput.h"
#include "app/framework/Prompter.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace gk::app {

using engine::FieldType;

FieldBinder::FieldBinder(engine::Cursor& cursor, Prompter& prompter, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_prompter(prompter)
{
}

void FieldBinder::bind(QLineEdit* edit, const QString& field, Options options)
{
    // The lookup comes first, so an unknown field is refused before the widget is registered or
    // hooked.
    const engine::FieldDef& def = m_cursor.def().field(field);
    m_fields.insert(edit, field);
    if (def.type == FieldType::Char)
        edit->setMaxLength(options.entryWidth > 0 ? std::min(options.entryWidth, def.width) : def.width);
    else if (def.type == FieldType::Numeric) {
        // The option can only narrow what the field holds: width 10 and scale 2 leave 8 digits, so
        // integerDigits 5 gives 5, while 12 or 0 gives 8.
        const int fieldDigits = def.width - def.scale;
        const int digits = options.integerDigits > 0 ? std::min(options.integerDigits, fieldDigits) : fieldDigits;
        new NumberInput(edit, m_prompter, {digits, def.scale, options.negative});
    } else if (def.type == FieldType::Date)
        new DateInput(edit, m_prompter);
    else if (options.entryWidth > 0)
        edit->setMaxLength(options.entryWidth);
    if (options.upperCase)
        upperCaseAsTyped(edit);
    if (options.selectAllOnEntry)
        selectAllOnEntry(edit);
    // editingFinished can come more than once for the same text, on Enter and again when the focus
    // leaves; the comparison in write() makes the repeat harmless.
    onAction(edit, &QLineEdit::editingFinished, this, m_prompter, &m_cursor.workspace(), [this, edit] { write(edit); });
}

void FieldBinder::bind(QPlainTextEdit* edit, const QString& field)
{
    m_cursor.def().field(field); // refuses an unknown field at once
    m_fields.insert(edit, field);
    // A multi-line edit has no editingFinished signal, so eventFilter() watches for its loss of
    // focus instead.
    edit->installEventFilter(this);
}

void FieldBinder::bind(QComboBox* combo, const QString& field)
{
    m_cursor.def().field(field);
    m_fields.insert(combo, field);
    // Only a choice the user makes writes; filling the list or loading a row does not.
    onAction(combo, &QComboBox::activated, this, m_prompter, &m_cursor.workspace(), [this, combo] { write(combo); });
}

void FieldBinder::bind(QCheckBox* box, const QString& field)
{
    m_cursor.def().field(field);
    m_fields.insert(box, field);
    // clicked comes from the user alone; toggled would also fire on the setChecked in load() and
    // write back what was just read.
    onAction(box, &QCheckBox::clicked, this, m_prompter, &m_cursor.workspace(), [this, box] { write(box); });
}

// Finds the list entry that stands for the field's stored value, or -1. Each entry's text goes
// through normalize() with the field's definition first, so both sides are compared in the form
// the field stores. If two entries carry the same value, the first one wins.
int FieldBinder::entryOfStored(const QComboBox* combo, const QString& field) const
{
    const engine::FieldDef& def = m_cursor.def().field(field);
    const engine::Value stored = m_cursor.value(field);
    for (int i = 0; i < combo->count(); ++i) {
        try {
            if (engine::normalize(def, engine::Value(combo->itemData(i, ValueRole).toString())) == stored)
                return i;
        } catch (const engine::EngineError&) {
            // An entry the field cannot hold matches nothing.
        }
    }
    return -1;
}

// Gives the widget's content as one comparable string, the form m_lastWritten keeps. A list yields
// the value it stores, not its caption, and "T" or "F" serves for comparison only, since write()
// stores a check box as a boolean.
QString FieldBinder::widgetText(QWidget* widget) const
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex() < 0 ? QString() : combo->currentData(ValueRole).toString();
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
    return {};
}

QString FieldBinder::shownText(const QString& field) const
{
    const engine::FieldDef& def = m_cursor.def().field(field);
    const engine::Value v = m_cursor.value(field);
    switch (def.type) {
    case FieldType::Char:
        return v.toText().trimmed();
    case FieldType::Numeric:
        // Zero shows as an empty field, so the user types into it without clearing a 0 first.
        return v.toDecimal().isZero() ? QString() : numberEntryText(v.toDecimal(), def.scale);
    case FieldType::Date:
        return formatDate(v.toDate());
    default:
        return v.toText();
    }
}

void FieldBinder::load()
{
    // Without a row the widgets are emptied and the number is 0; write() stops on hasRow() before
    // it compares record numbers.
    m_shownRecno = m_cursor.hasRow() ? m_cursor.recno() : 0;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (auto* combo = qobject_cast<QComboBox*>(it.key())) {
            combo->setCurrentIndex(m_cursor.hasRow() ? entryOfStored(combo, it.value()) : -1);
            // Noted as widgetText() reads it back, so a stored value that no entry carries is
            // remembered as an empty text, the same as no choice.
            m_lastWritten.insert(combo, widgetText(combo));
            continue;
        }
        if (auto* box = qobject_cast<QCheckBox*>(it.key())) {
            box->setChecked(m_cursor.hasRow() && m_cursor.flag(it.value()));
            m_lastWritten.insert(box, widgetText(box));
            continue;
        }
        const QString text = shownText(it.value());
        if (auto* line = qobject_cast<QLineEdit*>(it.key()))
            line->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(it.key()))
            plain->setPlainText(text);
        m_lastWritten.insert(it.key(), text);
    }
}

bool FieldBinder::commitFocused()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (!it.key()->hasFocus())
            continue;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(it.key()); plain && refusedAsTooLong(plain))
            return false;
        // accept() has to be asked here because write() returns silently on an entry its input
        // refuses, and the caller would take that for success.
        if (EntryInput* input = EntryInput::of(it.key()); input && !input->accept())
            return false;
        write(it.key());
    }
    return true;
}

// Field names match in any letter case. If several widgets show the same field, the hash order
// decides which one is returned.
QWidget* FieldBinder::widgetFor(const QString& field) const
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.value().compare(field, Qt::CaseInsensitive) == 0)
            return it.key();
    return nullptr;
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && m_fields.contains(widget)) {
        auto* plain = qobject_cast<QPlainTextEdit*>(widget);
        // The write takes place before the edit handles the event itself. The event is then passed
        // on, never swallowed, so the edit still does its own work on losing the focus.
        if (plain && event->type() == QEvent::FocusOut && !refusedAsTooLong(plain))
            write(widget);
    }
    return QObject::eventFilter(watched, event);
}

bool FieldBinder::refusedAsTooLong(QPlainTextEdit* edit)
{
    const engine::FieldDef& def = m_cursor.def().field(m_fields.value(edit));
    const QString text = edit->toPlainText();
    // A character outside the basic plane takes two units in a QString but one here: five of them
    // count as 5, not 10.
    const auto length = text.toUcs4().size(); // the engine counts characters, not UTF-16 units
    if (def.type != FieldType::Char || length <= def.width)
        return false;
    m_prompter.message(QStringLiteral("Napaka"),
                       QStringLiteral("Besedilo je predolgo: največ %1 znakov, vpisanih je %2.")
                           .arg(def.width)
                           .arg(length),
                       Icon::Stop);
    // Back into the field with what does not fit selected.
    QMetaObject::invokeMethod(edit, [edit, width = def.width] {
        // Queued, because the check may run inside the very FocusOut event that is taking the
        // focus away; setting it back at once would interfere with that change. With the edit as
        // context, the call is dropped if the edit is destroyed first.
        edit->setFocus(Qt::OtherFocusReason);
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(width);
        // For a width of 50 and 60 ordinary letters, the anchor stands at 50 and the last 10 are
        // selected, so a single Delete makes the text fit.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }, Qt::QueuedConnection);
    return true;
}

void FieldBinder::write(QWidget* widget)
{
    const QString text = widgetText(widget);
    // A widget not yet loaded has no entry in m_lastWritten and compares as empty, so leaving it
    // empty writes nothing.
    if (m_lastWritten.value(widget) == text || !m_cursor.hasRow())
        return;
    if (const EntryInput* input = EntryInput::of(widget); input && !input->refusal().isEmpty())
        return; // the input refuses it where it is typed
    // Text typed for one row never lands on another: an undo or a move that left it in its
    // widget (the focus still there) drops it, and the next load shows the row it is on.
    if (m_cursor.recno() != m_shownRecno)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->currentIndex() < 0)
        return;
    // Dates and numbers are taken from their input object as values already read, so the shown
    // text is not parsed a second time here.
    try {
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            m_cursor.setValue(m_fields.value(widget), engine::Value(box->isChecked()));
        else if (auto* date = qobject_cast<const DateInput*>(EntryInput::of(widget)))
            m_cursor.setValue(m_fields.value(widget), engine::Value(date->date()));
        else if (auto* number = qobject_cast<const NumberInput*>(EntryInput::of(widget)))
            m_cursor.setValue(m_fields.value(widget), engine::Value(number->number()));
        else
            m_cursor.setValue(m_fields.value(widget), engine::Value(text));
        // Noted only once setValue has returned. A value the engine refused still differs from
        // m_lastWritten, so the next time the widget is left it is tried and reported again.
        m_lastWritten.insert(widget, text);
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
}

} // namespace gk::app
