#pragma once

#include "engine/TableLock.h"

#include <QList>
#include <QPair>
#include <memory>
#include <vector>

namespace gk::engine {

class Connection;

// The tables a tool reads or writes by SQL rather than through cursors, held in the same
// shared or exclusive use as a form's cursors for as long as this lives, so that a tool never
// works on a table that another workstation is packing or restructuring.
class TablesInUse {
public:
    // Tables named by alias and name; throws LockError when one cannot be had in this use.
    TablesInUse(Connection& c, const QList<QPair<QString, QString>>& tables, Use use, const QString& holder);

private:
    std::vector<std::unique_ptr<TableLock>> m_locks;
};

} // namespace gk::engine
