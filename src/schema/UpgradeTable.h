#pragma once

#include "engine/Field.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::schema::upgrade {

// What the upgrade does to one table, beyond bringing in the columns of its present
// definition that it lacks, in the definition's order, and the definition's tags that it lacks.
struct TableUpgrade {
    QString alias;
    engine::TableDef target;            // the table as this version defines it (Tables.h)
    QString widen = {};                 // a text field widened to the target's width
    QString keyWord = {};               // the key check's word ("PP", "artikla"); empty: none named
    QStringList rebuiltTags = {};       // tags made anew at every run
    QHash<QString, QString> startValues = {}; // SQL literal for a column's rows when it is added
    std::function<void(engine::Workspace&)> last = {}; // the table's own last step
};

// Runs the upgrade of one table as one transaction; the caller holds the table exclusively.
// A key check that stops appends its message and leaves the table without that key.
// Throws EngineError, with the table as it was, when a step fails.
void upgradeTable(engine::Workspace& ws, const TableUpgrade& u, QStringList* keyMessages);

// The message of a failed step, naming the table, for the upgrade that stops there.
QString failureMessage(const QString& table, const QString& error);

} // namespace gk::schema::upgrade
