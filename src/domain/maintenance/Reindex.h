#pragma once

#include <QList>
#include <QString>

namespace gk::engine {
class Workspace;
}

namespace gk::domain {

// ORINDE: the tables that reindexing packs and reindexes, in the order it treats them, each
// with the database (alias) that holds it.
struct ReindexedTable {
    QString alias;
    QString table;
};
const QList<ReindexedTable>& reindexedTables();

// Removes the table's rows marked deleted for good (the others keep their order and fields)
// and builds every index anew, holding the table exclusively meanwhile. False, with nothing
// done, when the table is open in this program or cannot be had exclusively because a window
// or another workstation holds it.
bool packAndReindex(engine::Workspace& ws, const ReindexedTable& table);

} // namespace gk::domain
