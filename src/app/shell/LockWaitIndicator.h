#pragma once

#include "engine/Connection.h"

#include <QElapsedTimer>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace gk::app {

// Shows, while a write waits for a lock another workstation holds, that the program waits
// rather than hangs, and for how long. The wait has no limit of its own; "Prekini" gives it
// up, and the write then fails as abandoned, so the form rolls back what it began and keeps
// what is pending. While the window shows, it alone takes the user's input.
class LockWaitIndicator : public engine::LockWaitObserver {
public:
    explicit LockWaitIndicator(QWidget* parent) : m_parent(parent) {}
    ~LockWaitIndicator() override;
    void waitStarted() override;
    bool waiting(int attempt) override;
    void waitEnded() override;

    // For the tests: what the window says and its button.
    QLabel* label() const { return m_label; }
    QPushButton* abandonButton() const { return m_abandon; }

private:
    void build();
    void showElapsed();

    QWidget* m_parent;
    QPointer<QFrame> m_window;
    QLabel* m_label = nullptr;
    QPushButton* m_abandon = nullptr;
    QElapsedTimer m_elapsed;
    qint64 m_shownSeconds = -1;
    bool m_abandoned = false;
};

} // namespace gk::app
