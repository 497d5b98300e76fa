#include "app/framework/ReportButtons.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/EntryInput.h"

#include <QBoxLayout>

namespace gk::app {

ReportButtons addReportButtons(QBoxLayout& into, QWidget& dialog, Prompter& prompter, std::function<void()> pregled,
                               std::function<void()> natisni)
{
    auto* row = new QHBoxLayout;
    into.addLayout(row);
    ReportButtons b{new QPushButton(QStringLiteral("Pregled"), &dialog), new QPushButton(QStringLiteral("Natisni"), &dialog)};
    row->addStretch();
    row->addWidget(b.pregled);
    row->addWidget(b.natisni);
    // A click takes the focus before a field's refusal has brought it back.
    const auto checked = [&dialog](std::function<void()> action) {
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
