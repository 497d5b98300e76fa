#pragma once

#include "app/shell/Session.h"

#include <QList>
#include <QString>

namespace gk::bench {

// What the benches of forms share: a fresh installation to open forms in, the offscreen
// platform kept quiet, the event loop settled after each step, and the steps' timings.

// Lets the offscreen platform's size-hint chatter through to nobody; call before QApplication.
void quietOffscreen();

// Runs what a step posted (repaints, queued refreshes) before the clock stops.
void settle();

// An installation with the demo company in `dir`, its current year's ledger, logged in as the
// administrator.
app::Session benchSession(const QString& dir);

struct StepTimes {
    QList<double> ms;
    void add(double seconds) { ms << seconds * 1000.0; }
    double max() const;
    double median() const;
};

} // namespace gk::bench
