#pragma once

namespace gk::engine {
class LockWaitObserver;
class Workspace;
}

namespace gk::app {

// The run-time settings every data workspace gets before it opens a table. Most of them are
// how the engine always behaves (rows marked deleted hidden, reads taking no locks, locks
// retried without limit); what is left to set is who shows the wait for a lock.
void setit(engine::Workspace& workspace);

// The window that shows lock waits for the whole run; set once by the start-up.
void setLockWaitObserverForRun(engine::LockWaitObserver* observer);

} // namespace gk::app
