#pragma once

#include "schema/Upgrade.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace gk::app {

class Prompter;

// UPGRADE, UPGRADE_COMMON, UPGRADE_GK and UPGRADE_KPI: the small window that says the data is
// being upgraded while one upgrade works, and closes when it is done. It has no close box, and
// it takes no input while it is shown, so it cannot be moved either; the code lists' one is
// centred and stays on top.
class UpgradeForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Settings, CodeLists, Ledger, VatBooks };

    UpgradeForm(Kind kind, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }

    // Shows the form, runs `work`, tells the user what it could not do (the key checks that
    // stopped, what stopped the upgrade) and closes. True when the upgrade ran to the end.
    static bool run(Kind kind, const std::function<schema::UpgradeReport()>& work, Prompter& prompter,
                    QWidget* parent);
    // Called with each form while it is shown and its upgrade works, for the tests.
    static void setWorkingObserver(std::function<void(UpgradeForm&)> observer);

private:
    QLabel* m_text;
};

} // namespace gk::app
