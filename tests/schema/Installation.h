#pragma once

#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "../engine/QtPrint.h"

#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <utility>

namespace gk::test {

// A fresh installation per test: a ledger folder with GK and KPI and a common folder with
// SIFRANTI, all created by the schema's own functions and attached to one workspace.
struct Installation {
    QTemporaryDir dir;
    QString ledger;
    QString common;
    std::unique_ptr<engine::Workspace> ws;

    Installation();
    engine::Connection& connection() { return ws->connection(); }

    // Appends a row of `table` that starts as engine::blankRow() and takes `values`.
    void add(const QString& alias, const QString& table,
             std::initializer_list<std::pair<const char*, engine::Value>> values, bool deleted = false);

    // Every row of a query, each column as text; NULL reads as "NULL".
    QList<QStringList> rows(const QString& sql);
};

engine::Value money(std::int64_t cents);

} // namespace gk::test
