#include "app/framework/FieldBinder.h"

#include "app/framework/EntryBehaviour.h"
#include "app/framework/Prompter.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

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
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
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
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        text = line->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        text = plain->toPlainText();
    if (m_lastWritten.value(widget) == text || !m_cursor.hasRow())
        return;
    try {
        m_cursor.setValue(m_fields.value(widget), engine::Value(text));
        m_lastWritten.insert(widget, text);
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
}

} // namespace gk::app
