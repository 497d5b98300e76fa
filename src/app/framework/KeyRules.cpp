/*
 * Filters the key events of the whole application. Qt first offers a key to the focus widget as
 * ShortcutOverride and, if no shortcut takes it, sends it as KeyPress; the filter acts at both
 * stages. Alt with a letter is matched against the form's buttons, a key bound in the window is
 * kept from text fields, and Enter in a one-line field is turned into Tab.
 */
#include "app/framework/KeyRules.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace gk::app {

namespace {

// Name of the dynamic property that keepOwnEnter() sets and leavesLikeTab() reads.
const char* const OwnEnter = "gkOwnEnter";

// The form a widget belongs to: its child window inside the main window, or its own window.
QWidget* formOf(QWidget* w)
{
    // A child window inside an MDI area is not a window to Qt, so isWindow() alone would run on up
    // to the main window.
    for (; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))
            return w;
    return nullptr;
}

QAbstractButton* buttonWithAccessKey(QWidget* focus, const QKeySequence& key)
{
    QWidget* form = formOf(focus);
    if (!form)
        return nullptr;
    // findChildren also reaches into windows nested below the form; comparing formOf(b) leaves
    // their buttons out. When two buttons share a letter, the first one found is pressed.
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && formOf(b) == form && QKeySequence::mnemonic(b->text()) == key)
            return b;
    return nullptr;
}

bool isTextField(QObject* o)
{
    return qobject_cast<QLineEdit*>(o) || qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o)
           || qobject_cast<QAbstractSpinBox*>(o);
}

// Whether an enabled action or shortcut of the field's window is bound to the key.
bool boundInWindow(QWidget* field, const QKeySequence& key)
{
    // Actions with WidgetShortcut context are passed over, since they answer only while their own
    // widget has the focus.
    QWidget* window = field->window();
    for (const QAction* a : window->findChildren<QAction*>())
        if (a->isEnabled() && a->shortcutContext() != Qt::WidgetShortcut && a->shortcuts().contains(key))
            return true;
    for (const QShortcut* s : window->findChildren<QShortcut*>())
        if (s->isEnabled() && s->keys().contains(key))
            return true;
    return false;
}

// inherits() goes by class name through all base classes, so a QPrintDialog is recognised by
// QAbstractPrintDialog.
bool isStockDialog(const QWidget* window)
{
    for (const char* stock : {"QFileDialog", "QInputDialog", "QColorDialog", "QFontDialog", "QMessageBox",
                              "QAbstractPrintDialog", "QPageSetupDialog"})
        if (window->inherits(stock))
            return true;
    return false;
}

// The edit inside a spin box or an editable list is a child of that control, hence the look at the
// parent.
bool leavesLikeTab(const QLineEdit* edit)
{
    const QWidget* parent = edit->parentWidget();
    return !edit->property(OwnEnter).toBool() && !qobject_cast<const QAbstractSpinBox*>(parent)
           && !qobject_cast<const QComboBox*>(parent) && !isStockDialog(edit->window());
}

class KeyRules : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key travels up from the focus widget; the rule is decided once, where it starts.
        if (!widget || (QApplication::focusWidget() && widget != QApplication::focusWidget()))
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric pad carries KeypadModifier; without this mask it would not count as
        // a plain Enter below.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const QKeySequence sequence(key->keyCombination());

        // Alt must be the only modifier, so Ctrl+Alt combinations, which is how AltGr may arrive,
        // still type their characters.
        if (modifiers == Qt::AltModifier) {
            if (QAbstractButton* button = buttonWithAccessKey(widget, QKeySequence(key->key() | Qt::ALT))) {
                // Claimed from the shortcuts first, then pressed when the key itself arrives.
                if (type == QEvent::KeyPress)
                    button->animateClick();
                // An accepted ShortcutOverride makes Qt skip the shortcuts and deliver the key as
                // a KeyPress, which comes back to this branch and presses the button.
                event->accept();
                return true;
            }
            return QObject::eventFilter(watched, event);
        }
        // Returning true without accept() keeps the field from claiming the key, so Qt goes on to
        // the shortcuts. Accepting it here would do the opposite and send the key to the field.
        if (type == QEvent::ShortcutOverride) {
            // Not offered to the field: its own binding would claim the key.
            if (isTextField(widget) && boundInWindow(widget, sequence))
                return true;
            return QObject::eventFilter(watched, event);
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            auto* edit = qobject_cast<QLineEdit*>(widget);
            if (edit && leavesLikeTab(edit)) {
                // The made-up Tab passes through this filter again and matches no rule, so it
                // reaches the edit and moves the focus. The Enter itself is swallowed: the edit
                // emits no returnPressed and a dialog's default button is not pressed.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(edit, &tab);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installKeyRules(QApplication& app)
{
    const QString name = QStringLiteral("gkKeyRules");
    // A second call finds the named child and leaves it at that, so only one filter is installed;
    // the application owns it.
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* rules = new KeyRules(&app);
    rules->setObjectName(name);
    app.installEventFilter(rules);
}

// The mark is read at each Enter, so it may be set before or after installKeyRules().
void keepOwnEnter(QWidget* field)
{
    field->setProperty(OwnEnter, true);
}

} // namespace gk::app
