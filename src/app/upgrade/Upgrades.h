#pragma once

#include "domain/maintenance/SafetyCopy.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace gk::app {

class MainWindow;
class Prompter;
class SafetyCopyBox;
struct Session;

// Asked before the database upgrades change anything: the safety copy of the business year and
// the code lists (ticked when it opens), then "Nadgradi" to go on or "Prekliči" to leave the
// data as it is. "Nadgradi" makes the copy first and is accepted only when it was made; after a
// failed copy the offer stays, to be tried again, unticked or cancelled.
class UpgradeCopyOffer : public QDialog {
    Q_OBJECT
public:
    UpgradeCopyOffer(domain::SafetyCopyRequest copy, Prompter& prompter, QWidget* parent = nullptr);
    SafetyCopyBox* safetyCopy() const { return m_copy; }
    QPushButton* upgradeButton() const { return m_upgrade; }
    QPushButton* cancelButton() const { return m_cancel; }

    // How the offer is shown: exec() in the program; tests show it and work it by keys.
    using Runner = std::function<int(UpgradeCopyOffer&)>;
    static void setRunner(Runner runner);
    static int runOffer(UpgradeCopyOffer& offer);

private:
    void nadgradi();

    domain::SafetyCopyRequest m_request;
    Prompter& m_prompter;
    SafetyCopyBox* m_copy;
    QPushButton* m_upgrade;
    QPushButton* m_cancel;
};

// UPGRADE on the settings table. True when it ran to the end.
bool upgradeSettingsTable(const QString& podaPath, Prompter& prompter, QWidget* parent);

// The code lists, the ledger and the VAT books, in this order, after the offer of the safety
// copy; an upgrade that stops leaves the ones after it undone. True when all ran to the end;
// false too when the user cancelled or the copy failed, with nothing changed.
bool upgradeDatabases(const Session& session, Prompter& prompter, QWidget* parent);

} // namespace gk::app

namespace gk::app {

// "Nadgradi bazo": the database upgrades while the program runs, without writing the stored
// version; the run's own workspace then reads the upgraded structure and makes its views anew.
void nadgradiBazo(MainWindow& window);

} // namespace gk::app
