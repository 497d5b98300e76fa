#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

namespace gk::app {

class MainWindow;
class SafetyCopyBox;

// ORINDE, "Indeksiranje": packs the seven main tables and rebuilds their indexes, one step of
// the progress bar per table. A table in use is asked about: Abort ends the run, Retry tries
// it again, Ignore leaves it.
class Orinde : public QWidget {
    Q_OBJECT
public:
    explicit Orinde(MainWindow& main);

    QPushButton* indeksiranjeButton() const { return m_button; }
    QProgressBar* progressBar() const { return m_bar; }
    SafetyCopyBox* safetyCopy() const { return m_copy; }

private:
    void indeksiranje();

    MainWindow& m_main;
    QPushButton* m_button = nullptr;
    QProgressBar* m_bar = nullptr;
    SafetyCopyBox* m_copy = nullptr;
};

} // namespace gk::app
