#pragma once

#include <QPushButton>
#include <functional>

class QHBoxLayout;
class QWidget;

namespace gk::app {

class Prompter;

// The foot of a print dialog: "Pregled" and "Natisni" at the right of `row`, for the dialog
// to place. Either button first refuses a date or number in the dialog that does not read
// (the cursor put back in it), then runs its action guarded, so that a failure is shown and
// the dialog stays usable.
struct ReportButtons {
    QHBoxLayout* row = nullptr;
    QPushButton* pregled = nullptr;
    QPushButton* natisni = nullptr;
};
ReportButtons reportButtons(QWidget& dialog, Prompter& prompter, std::function<void()> pregled,
                            std::function<void()> natisni);

} // namespace gk::app
