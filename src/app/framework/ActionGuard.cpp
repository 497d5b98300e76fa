/*
 * Runs a user action so that a failure ends as a message and a false result. The transaction depth
 * is noted first, and after a caught exception the workspace is rolled back to that depth before
 * the prompter speaks.
 */
#include "app/framework/ActionGuard.h"

#include "app/framework/Prompter.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "report/ReportError.h"

namespace gk::app {

QString failedActionMessage(const QString& failure)
{
    return failure + QStringLiteral("\nDejanje ni izvedeno; vneseni podatki, ki še niso shranjeni, ostanejo.");
}

bool runGuarded(Prompter& prompter, engine::Workspace* workspace, const std::function<void()>& action)
{
    // With a depth of 1 here and 3 at the failure, two rollbacks run and the caller's own
    // transaction stays open.
    const int level = workspace ? workspace->transactionLevel() : 0;
    QString failure;
    bool refusal = false;
    try {
        action();
        return true;
    } catch (const engine::EngineError& e) {
        failure = e.message();
    } catch (const report::ReportError& e) {
        // A layout's fault names the file and the line, and a report leaves nothing pending.
        failure = e.text();
        refusal = true;
    } catch (const std::exception& e) {
        failure = QStringLiteral("Nepričakovana napaka: ") + QString::fromLocal8Bit(e.what());
    }
    // A rollback that fails adds its message to the first failure instead of hiding it.
    try {
        while (workspace && workspace->transactionLevel() > level)
            workspace->rollback();
    } catch (const engine::EngineError& e) {
        failure += u'\n' + e.message();
    }
    prompter.message(QStringLiteral("Napaka"), refusal ? failure : failedActionMessage(failure), Icon::Stop);
    return false;
}

} // namespace gk::app
