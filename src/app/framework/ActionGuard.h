#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>

namespace gk::engine {
class Workspace;
}

namespace gk::app {

class Prompter;

// The one guard around a user action that may touch the database. A failure of the engine
// (a table held by another workstation, a full disk, a read-only file, an I/O error) or any
// other exception never leaves a slot: the transactions the action opened in `workspace` are
// rolled back, so what it started disappears and what was pending before it stays, and the
// failure is shown through the prompter (a report layout's fault as it is, the others with
// what became of the action). Returns false when the action failed.
bool runGuarded(Prompter& prompter, engine::Workspace* workspace, const std::function<void()>& action);

// The text shown for a failed action, the failure's own message first.
QString failedActionMessage(const QString& failure);

namespace detail {
template <typename Target, typename Fn, typename... Args>
void invokeAction(Target* target, Fn& fn, const Args&... args)
{
    if constexpr (std::is_member_function_pointer_v<Fn>)
        (target->*fn)();
    else if constexpr (std::is_invocable_v<Fn&>)
        fn();
    else
        fn(args...);
}
} // namespace detail

// Connects a control's signal to an action of a dialog or window that is no record form: the
// action runs through runGuarded with the given prompter and workspace (null: nothing to roll
// back). `fn` is a member function of `target` without arguments, or a callable that takes
// nothing or the signal's arguments.
template <typename Sender, typename Signal, typename Target, typename Fn>
QMetaObject::Connection onAction(Sender* sender, Signal signal, Target* target, Prompter& prompter,
                                 engine::Workspace* workspace, Fn fn)
{
    return QObject::connect(sender, signal, target, [target, fn, &prompter, workspace](const auto&... args) mutable {
        runGuarded(prompter, workspace, [&] { detail::invokeAction(target, fn, args...); });
    });
}

// The same for a record form (Mkfform and what derives from it): its prompter, its workspace,
// and a refresh after a failure, so that the form shows what the rollback left.
template <typename Sender, typename Signal, typename Form, typename Fn>
QMetaObject::Connection onAction(Sender* sender, Signal signal, Form* form, Fn fn)
{
    return QObject::connect(sender, signal, form, [form, fn](const auto&... args) mutable {
        form->guarded([&] { detail::invokeAction(form, fn, args...); });
    });
}

} // namespace gk::app
