#include "app/shell/YearChange.h"

#include "app/framework/Prompter.h"
#include "app/shell/Session.h"
#include "app/shell/Setit.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

namespace gk::app {

void blankLedgerFolder(Session& session, Prompter& prompter)
{
    try {
        engine::Workspace ws(QStringLiteral("Spremeni leto"));
        ws.attach(session.podaPath, QStringLiteral("PODA"));
        setit(ws);
        engine::Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
        if (poda.first())
            poda.setValue(QStringLiteral("pot_gk"), QString());
    } catch (const engine::EngineError& e) {
        prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
        return;
    }
    prompter.waitWindow(QStringLiteral("Spremenite obdobje pri naslednjem zagonu"));
}

} // namespace gk::app
