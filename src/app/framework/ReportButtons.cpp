/*
 * Builds the two buttons of a print dialog and puts a check of the dialog's entries in front of
 * their actions.
 */
#include "app/framework/ReportButtons.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"

#include <QBoxLayout>

namespace gk::app {

ReportButtons reportButtons(QWidget& dialog, Prompter& prompter, std::function<void()> pregled,
                            std::function<void()> natisni)
{
    // The buttons belong to the dialog, but the row has no parent until the caller adds it to a
    // layout.
    ReportButtons b{new QHBoxLayout, new QPushButton(QStringLiteral("Pregled"), &dialog),
                    new QPushButton(QStringLiteral("Natisni"), &dialog)};
    b.row->addStretch();
    b.row->addWidget(b.pregled);
    b.row->addWidget(b.natisni);
    // A click takes the focus before a field's refusal has brought it back.
    const auto checked = [&dialog](std::function<void()> action) {
        // The action is moved into the returned lambda because the click comes after
        // reportButtons() has returned.
        return [&dialog, action = std::move(action)] {
            if (acceptEntries(&dialog))
                action();
        };
    };
    onAction(b.pregled, &QPushButton::clicked, &dialog, prompter, nullptr, checked(std::move(pregled)));
    onAction(b.natisni, &QPushButton::clicked, &dialog, prompter, nullptr, checked(std::move(natisni)));
    return b;
}

} // namespace gk::app
