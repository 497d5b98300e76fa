#include "app/framework/ControlSwitch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVariant>

namespace gk::app {

namespace {

constexpr const char* KeepStateProperty = "gkKeepsStateOnSwitch";
constexpr const char* EditTriggersProperty = "gkEditTriggers";

bool isSwitched(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QPlainTextEdit*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPushButton*>(w);
}

// A control's own parts (the line edit inside a spin box or a combo box, a grid's editors)
// belong to the control, not to the form.
bool isControl(const QWidget* w)
{
    return isSwitched(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w)
           || qobject_cast<const QAbstractItemView*>(w);
}

// A grid stays enabled while the form browses, so that its rows can be scrolled and read;
// it only takes no edits then, and gets back the edit triggers it had when editing begins.
void switchGrid(QTableView* grid, bool editing)
{
    const QVariant kept = grid->property(EditTriggersProperty);
    if (editing) {
        if (kept.isValid())
            grid->setEditTriggers(QAbstractItemView::EditTriggers(kept.toInt()));
        grid->setProperty(EditTriggersProperty, QVariant());
    } else {
        if (!kept.isValid())
            grid->setProperty(EditTriggersProperty, int(grid->editTriggers()));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    grid->setEnabled(true);
}

void visit(QWidget* parent, bool enabled)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || keepsStateOnSwitch(w))
            continue;
        if (auto* grid = qobject_cast<QTableView*>(w))
            switchGrid(grid, enabled);
        else if (isSwitched(w))
            w->setEnabled(enabled);
        if (!isControl(w))
            visit(w, enabled);
    }
}

} // namespace

void keepStateOnSwitch(QWidget* widget)
{
    widget->setProperty(KeepStateProperty, true);
}

bool keepsStateOnSwitch(const QWidget* widget)
{
    return widget->property(KeepStateProperty).toBool();
}

void switchControls(QWidget* form, bool enabled)
{
    visit(form, enabled);
}

} // namespace gk::app
