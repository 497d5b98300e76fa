#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;

namespace gk::app::reports {

// The window an export shows while it writes: how far it has come and "Prekini". The export
// runs on the user-interface thread and calls step() as it goes; step() lets the window's
// events through a few times a second, so that the button answers without slowing the rows.
class ExportProgress : public QDialog {
    Q_OBJECT
public:
    // `total` rows when known, 0 for a bar that only shows it is busy.
    ExportProgress(const QString& title, std::int64_t total, QWidget* parent = nullptr);

    // False once the user has stopped the export.
    bool step(std::int64_t rows);
    bool stopped() const { return m_stopped; }

    // Called after each time the window has been brought up to date (tests answer it by keys).
    static void setObserver(std::function<void(ExportProgress&)> observer);

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
    QElapsedTimer m_clock;
    std::int64_t m_total = 0;
    bool m_stopped = false;
};

} // namespace gk::app::reports
