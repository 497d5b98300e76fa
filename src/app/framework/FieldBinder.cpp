#include "app/framework/FieldBinder.h"

#include "app/framework/EntryBehaviour.h"
#include "app/framework/Prompter.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace gk::app {

using engine::FieldType;

FieldBinder::FieldBinder(engine::Cursor& cursor, Prompter& prompter, QObject* parent)
    : QObject(parent), m_cursor(cursor), m_prompter(prompter)
{
}

void FieldBinder::bind(QLineEdit* edit, const QString& field, Options options)
{
    const engine::FieldDef& def = m_cursor.def().field(field);
    m_fields.insert(edit, field);
    if (def.type == FieldType::Char)
        edit->setMaxLength(options.entryWidth > 0 ? std::min(options.entryWidth, def.width) : def.width);
    else if (options.entryWidth > 0)
        edit->setMaxLength(options.entryWidth);
    if (def.type == FieldType::Numeric) {
        static const QRegularExpression number(QStringLiteral("-?\\d*([.,]\\d*)?"));
        edit->setValidator(new QRegularExpressionValidator(number, edit));
        edit->setAlignment(Qt::AlignRight);
    }
    if (options.upperCase)
        upperCaseAsTyped(edit);
    if (options.selectAllOnEntry)
        selectAllOnEntry(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { write(edit); });
}

void FieldBinder::bind(QPlainTextEdit* edit, const QString& field)
{
    m_cursor.def().field(field); // refuses an unknown field at once
    m_fields.insert(edit, field);
    edit->installEventFilter(this);
}

void FieldBinder::bind(QComboBox* combo, const QString& field)
{
    m_cursor.def().field(field);
    m_fields.insert(combo, field);
    // Only a choice the user makes writes; filling the list or loading a row does not.
    connect(combo, &QComboBox::activated, this, [this, combo] { write(combo); });
}

void FieldBinder::bind(QCheckBox* box, const QString& field)
{
    m_cursor.def().field(field);
    m_fields.insert(box, field);
    connect(box, &QCheckBox::clicked, this, [this, box] { write(box); });
}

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
        return v.toDecimal().isZero() ? QString() : v.toDecimal().toString();
    default:
        return v.toText();
    }
}

void FieldBinder::load()
{
    m_shownRecno = m_cursor.hasRow() ? m_cursor.recno() : 0;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (auto* combo = qobject_cast<QComboBox*>(it.key())) {
            combo->setCurrentIndex(m_cursor.hasRow() ? entryOfStored(combo, it.value()) : -1);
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

void FieldBinder::commitFocused()
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.key()->hasFocus())
            write(it.key());
}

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
        if (event->type() == QEvent::FocusOut && qobject_cast<QPlainTextEdit*>(widget))
            write(widget);
    }
    return QObject::eventFilter(watched, event);
}

void FieldBinder::write(QWidget* widget)
{
    const QString text = widgetText(widget);
    if (m_lastWritten.value(widget) == text || !m_cursor.hasRow())
        return;
    // Text typed for one row never lands on another: an undo or a move that left it in its
    // widget (the focus still there) drops it, and the next load shows the row it is on.
    if (m_cursor.recno() != m_shownRecno)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->currentIndex() < 0)
        return;
    try {
        if (auto* box = qobject_cast<QCheckBox*>(widget))
            m_cursor.setValue(m_fields.value(widget), engine::Value(box->isChecked()));
        else
            m_cursor.setValue(m_fields.value(widget), engine::Value(text));
        m_lastWritten.insert(widget, text);
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
}

} // namespace gk::app
