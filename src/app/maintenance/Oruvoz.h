#pragma once

#include <QWidget>

class QPushButton;

namespace gk::app {

class MainWindow;

// ORUVOZ, "Uvoz v glavno knjigo": imports the transfer files of the suite's other modules,
// found in the ledger folder or along the search path, or located by the user.
class Oruvoz : public QWidget {
    Q_OBJECT
public:
    explicit Oruvoz(MainWindow& main);
    QPushButton* transferButton() const { return m_prenos; }

private:
    void prenos();
    // The file's path; empty when the user gave up looking for it.
    QString locate(const QString& name);

    MainWindow& m_main;
    QPushButton* m_prenos;
};

} // namespace gk::app
