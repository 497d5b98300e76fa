#pragma once

#include <QPushButton>
#include <functional>

class QBoxLayout;
class QWidget;

namespace gk::app {

class Prompter;

// The foot of a print dialog: "Pregled" and "Natisni" at its right. Either button first
// refuses a date or number in the dialog that does not read (the cursor put back in it),
// then runs its action guarded, so that a failure is shown and the dialog stays usable.
struct ReportButtons {
    QPushButton* pregled = nullptr;
    QPushButton* natisni = nullptr;
};
ReportButtons addReportButtons(QBoxLayout& into, QWidget& dialog, Prompter& prompter, std::function<void()> pregled,
                               std::function<void()> natisni);

} // namespace gk::app
