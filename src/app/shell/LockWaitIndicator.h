#pragma once

#include "engine/Connection.h"

#include <QPointer>

class QLabel;
class QWidget;

namespace gk::app {

// Shows, while a write waits for a lock another workstation holds, that the program waits
// rather than hangs; the wait itself has no limit.
class LockWaitIndicator : public engine::LockWaitObserver {
public:
    explicit LockWaitIndicator(QWidget* parent) : m_parent(parent) {}
    ~LockWaitIndicator() override;
    void waitStarted() override;
    void waiting(int attempt) override;
    void waitEnded() override;

private:
    QWidget* m_parent;
    QPointer<QLabel> m_label;
};

} // namespace gk::app
