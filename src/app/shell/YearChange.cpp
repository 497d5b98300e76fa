/*
 * Empties the stored folder through a workspace of its own and leaves the running session's ledger
 * as it is; Startup::chooseLedgerFolder finds the blank at the next start.
 */
#include "app/shell/YearChange.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

namespace gk::app {

bool blankLedgerFolder(Session& session, Prompter& prompter)
{
    const bool done = runGuarded(prompter, nullptr, [&] {
        engine::Workspace ws(QStringLiteral("Spremeni leto"));
        ws.attach(session.podaPath, QStringLiteral("PODA"));
        setit(ws);
        engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        // Without a row there is no folder to blank, and the call still succeeds.
        if (poda.first())
            poda.setValue(QStringLiteral("pot_gk"), QString());
    });
    if (done)
        prompter.waitWindow(QStringLiteral("Spremenite obdobje pri naslednjem zagonu"));
    return done;
}

} // namespace gk::app
