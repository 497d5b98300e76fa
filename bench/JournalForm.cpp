/*
 * Times the journal form's Next on an existing ledger. It builds a session and main window, writes
 * the start document into PROM, opens the form and then steps it, adding up the time of each step.
 * Anything that would make the figures meaningless ends in an exception: a wrong first document, a
 * step that does not move, or a message from the form.
 */
#include "JournalForm.h"

#include "BenchSupport.h"

#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Cursor.h"
#include "engine/Value.h"

#include <QApplication>
#include <algorithm>
#include <stdexcept>

namespace gk::bench {

JournalSteps stepJournalForm(const QString& gk, const QString& sifranti, const QString& start, int steps)
{
    app::Session session;
    session.gkPath = gk;
    session.sifrantiPath = sifranti;
    session.sto_up = 3;
    session.sif_up = QStringLiteral("ADM");
    SilentPrompter prompter;
    app::MainWindow main(session, prompter);
    main.createNavigation();
    {
        // The document the form opens on is the one PROM's row names.
        auto ws = app::ledgerWorkspace(main, QStringLiteral("bench"));
        // The block ends before the form opens, so this cursor and this hold on the workspace are
        // gone by then.
        engine::Cursor prom(*ws, QStringLiteral("GK"), QStringLiteral("PROM"));
        prom.first();
        prom.setValue(QStringLiteral("sif_nal"), engine::Value(start));
    }
    auto* form = new app::Prom(main);
    form->open();
    QApplication::processEvents();
    // The field is trimmed before the comparison, so `start` must come without padding, as
    // fillBook() returns it.
    if (form->workingRecord().text(QStringLiteral("sif_nal")).trimmed() != start)
        throw std::runtime_error("the journal form did not open on the middle document");
    JournalSteps r;
    double total = 0;
    QString shown = start;
    for (int i = 0; i < steps; ++i) {
        Stopwatch step;
        form->next();
        QApplication::processEvents(); // what the step posted runs before the clock stops
        const double ms = step.seconds() * 1000.0;
        total += ms;
        r.slowestMs = std::max(r.slowestMs, ms);
        // Read after the time is taken, so this check costs the figure nothing. An unchanged
        // document number means Next had nowhere left to go.
        const QString now = form->workingRecord().text(QStringLiteral("sif_nal")).trimmed();
        if (now == shown)
            throw std::runtime_error("the book ran out of documents before the steps did");
        shown = now;
    }
    // The prompter only records what it is told and lets the form carry on, so its messages have
    // to be looked at here.
    if (!prompter.said.isEmpty())
        throw std::runtime_error("the journal form said: " + prompter.said.join(u'|').toStdString());
    // With no steps the mean is 0 and `reached` is the start document.
    r.meanMs = total / std::max(1, steps);
    r.reached = shown;
    delete form->parentWidget();
    return r;
}

} // namespace gk::bench
