/*
 * Reads back what a test left on disk and in a table, so files can be compared byte by byte and
 * tables row by row. storedRows() asks the database directly, past any cursor.
 */
#pragma once

#include "engine/Connection.h"

#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace gk::test {

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A failed open marks the test as failed but does not stop it.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

struct StoredRow {
    std::int64_t recno;
    bool deleted;
    QList<engine::Value> values;
    bool operator==(const StoredRow&) const = default;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside StoredRow.
inline void PrintTo(const StoredRow& r, std::ostream* os)
{
    *os << r.recno << (r.deleted ? " *" : "  ");
    for (const engine::Value& v : r.values)
        *os << " [" << v.toText().toStdString() << "]";
}

// Every stored row of a table in GK with its record number and mark, which no cursor shows.
inline QList<StoredRow> storedRows(engine::Connection& c, const QString& table)
{
    const engine::TableDef def = c.tableDef("GK", table);
    QStringList cols;
    for (const engine::FieldDef& f : def.fields)
        cols << engine::quoteIdent(f.name);
    engine::Statement st = c.prepare(
        QStringLiteral("SELECT _recno, _del, %1 FROM %2 ORDER BY _recno").arg(cols.join(u", "), c.qualified("GK", table)));
    QList<StoredRow> rows;
    while (st.step()) {
        StoredRow r{st.columnInt(0), st.columnInt(1) != 0, {}};
        // Columns 0 and 1 are the record number and the mark, so field i is column i + 2.
        for (int i = 0; i < def.fields.size(); ++i)
            r.values << st.column(i + 2, def.fields[i]);
        rows << r;
    }
    return rows;
}

} // namespace gk::test
