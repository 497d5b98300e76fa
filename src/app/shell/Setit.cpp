/*
 * Keeps one process-wide observer pointer, null until set, and passes its current value to each
 * given workspace's connection.
 */
#include "app/shell/Setit.h"

#include "engine/Workspace.h"

namespace gk::app {

namespace {
engine::LockWaitObserver* runObserver = nullptr;
}

void setLockWaitObserverForRun(engine::LockWaitObserver* observer)
{
    runObserver = observer;
}

void setit(engine::Workspace& workspace)
{
    workspace.connection().setLockWaitObserver(runObserver);
}

} // namespace gk::app
