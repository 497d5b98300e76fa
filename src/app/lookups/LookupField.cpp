#include "app/lookups/LookupField.h"

#include "app/framework/ControlSwitch.h"
#include "app/framework/EntryBehaviour.h"
#include "app/framework/FieldBinder.h"
#include "app/framework/Mkfform.h"
#include "app/framework/Prompter.h"
#include "app/lookups/CodeListForms.h"
#include "app/lookups/SearchDialog.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Error.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace gk::app {

LookupField::LookupField(SearchSpec searchSpec, int entryWidth, MainWindow& main, engine::Cursor& table, QWidget* parent)
    : QWidget(parent), m_spec(std::move(searchSpec)), m_entryWidth(entryWidth), m_main(main), m_table(table),
      m_edit(new QLineEdit(this)), m_button(new QPushButton(QStringLiteral("..."), this))
{
    m_edit->setObjectName(QStringLiteral("text"));
    if (m_entryWidth > 0)
        m_edit->setMaxLength(m_entryWidth);
    upperCaseAsTyped(m_edit);
    selectAllOnEntry(m_edit);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_edited = true; });

    m_button->setObjectName(QStringLiteral("search"));
    m_button->setAutoDefault(false);
    m_button->setFixedWidth(m_button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 12);
    setButtonTabStop(false);
    connect(m_button, &QPushButton::clicked, this, &LookupField::search);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
}

LookupField::~LookupField() = default;

void LookupField::setPolje(engine::Cursor& cursor, const QString& field)
{
    m_poljeVariable = nullptr;
    m_poljeCursor = &cursor;
    m_poljeField = field;
    delete m_binder;
    m_binder = new FieldBinder(cursor, m_main.prompter(), this);
    m_binder->bind(m_edit, field, FieldBinder::Options{m_entryWidth, false, false});
    load();
}

void LookupField::setPolje(QString& variable, int width)
{
    delete m_binder;
    m_binder = nullptr;
    m_poljeCursor = nullptr;
    m_poljeVariable = &variable;
    m_edit->setMaxLength(m_entryWidth > 0 ? std::min(m_entryWidth, width) : width);
    load();
}

void LookupField::load()
{
    if (m_binder)
        m_binder->load();
    else if (m_poljeVariable)
        m_edit->setText(m_poljeVariable->trimmed());
    m_edited = false;
}

void LookupField::propose(const QString& code)
{
    setText(code);
    m_edited = true;
}

void LookupField::writePolje()
{
    const QString text = m_edit->text();
    if (m_poljeVariable) {
        *m_poljeVariable = text;
    } else if (m_poljeCursor && m_poljeCursor->hasRow() && m_poljeCursor->text(m_poljeField).trimmed() != text.trimmed()) {
        m_poljeCursor->setValue(m_poljeField, engine::Value(text));
        m_binder->load(); // the binder must not write it a second time
    }
}

void LookupField::setText(const QString& text)
{
    m_edit->setText(text);
    writePolje();
}

bool LookupField::buttonIsTabStop() const
{
    return m_button->focusPolicy() & Qt::TabFocus;
}

void LookupField::setButtonTabStop(bool tabStop)
{
    m_button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool LookupField::seekCode(const QString& code)
{
    const QString key = engine::fitText(code.left(m_spec.codeLength), m_spec.codeLength);
    // Moving would store the row the form is editing, past its own checks: it stays, and the
    // form saves or undoes it first.
    if (m_table.hasPendingChanges() && m_table.hasRow()) {
        if (engine::fitText(m_table.text(m_spec.codeField), m_spec.codeLength) == key)
            return true;
        throw engine::EngineError(QStringLiteral("Najprej shrani ali razveljavi vnos."));
    }
    const QString tag = m_spec.codeField;
    const QString saved = m_table.order();
    const bool otherOrder = saved.compare(tag, Qt::CaseInsensitive) != 0;
    if (otherOrder)
        m_table.setOrder(tag);
    const bool found = m_table.seek({engine::Value(key)});
    const std::int64_t recno = found ? m_table.recno() : 0;
    if (otherOrder) {
        m_table.setOrder(saved);
        if (found)
            m_table.gotoRecord(recno);
    }
    // Not found is past the last row, not on the nearest code, so the form shows no record.
    if (!found && m_table.last())
        m_table.next();
    return found;
}

bool LookupField::lookUp(const QString& text)
{
    if (!seekCode(text) && !m_dodaj) {
        setButtonTabStop(true); // the next Tab lands on "..."
        return true;
    }
    setButtonTabStop(false);
    return runValid();
}

bool LookupField::check()
{
    if (m_checking)
        return true;
    m_checking = true;
    bool accepted = false;
    try {
        writePolje();
        accepted = lookUp(m_edit->text());
    } catch (const engine::EngineError& e) {
        m_main.prompter().message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
    refreshForm();
    // A refused code is checked again however the field is left next.
    m_edited = !accepted;
    m_checking = false;
    emit checked(accepted);
    return accepted;
}

void LookupField::refreshForm()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<Mkfform*>(w)) {
            form->refresh();
            return;
        }
}

void LookupField::search()
{
    bool added = false;
    QString sifra;
    try {
        SearchDialog dialog(m_spec, m_main.session().sifrantiPath, m_main.session().sto_up, window());
        if (m_runner)
            m_runner(dialog);
        else
            dialog.exec();
        added = dialog.addRequested();
        sifra = dialog.sifra();
    } catch (const engine::EngineError& e) {
        m_main.prompter().message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return;
    }
    if (added) {
        // The search has closed; the code list's form is open over this window until the user
        // closes it. Nothing stored leaves the field as it was.
        try {
            sifra = addThroughCodeListForm(m_spec.addForm, m_main, window(), m_hostRunner).left(m_spec.codeLength);
        } catch (const engine::EngineError& e) {
            m_main.prompter().message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
            return;
        }
        if (sifra.isEmpty())
            return;
    }
    setText(sifra.trimmed());
    setButtonTabStop(false);
    check();
    m_edit->setFocus();
}

bool LookupField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    // Only a code typed since it was shown or checked is looked up: leaving a field as it was
    // must not move the table (nor store a row the form is editing).
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_edited)
                check();
            return true;
        }
        // The check decides before the focus moves whether the Tab may land on "...".
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && m_edited && !check())
            return true;
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or another window taking the focus is not leaving the field; going to
        // "..." is not either, since the search checks what it brings back.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_checking || !m_edited
            || QApplication::focusWidget() == m_button)
            break;
        if (!check())
            QMetaObject::invokeMethod(m_edit, [edit = m_edit] { edit->setFocus(); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the three kinds

IsciKon::IsciKon(MainWindow& main, engine::Cursor& kopl, QWidget* parent)
    : LookupField(isciKonSpec(), 10, main, kopl, parent)
{
    setObjectName(QStringLiteral("isci_kon"));
    // Forms set it usable or not themselves; their state switches leave it alone.
    keepStateOnSwitch(this);
}

IsciPp::IsciPp(MainWindow& main, engine::Cursor& part, QWidget* parent)
    : LookupField(isciPpSpec(), 0, main, part, parent)
{
    setObjectName(QStringLiteral("isci_pp"));
}

} // namespace gk::app
