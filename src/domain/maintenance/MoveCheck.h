#pragma once

#include "engine/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace gk::engine {
class Connection;
struct TableDef;
} // namespace gk::engine

namespace gk::domain {

// The figures of one table that a move of an installation must carry over unchanged: its
// rows with those marked deleted, the sum of its record numbers (rows renumbered or dropped
// show there even when the count agrees), and the sum of every N field over all rows.
struct TableFigures {
    QString database; // the alias: GK, KPI, OBRESTI, SIFRANTI, PODA
    QString table;
    std::int64_t rows = 0;
    std::int64_t deleted = 0;
    std::int64_t recnoSum = 0;
    struct Sum {
        QString field;
        engine::Decimal total;
        bool operator==(const Sum&) const = default;
    };
    QList<Sum> sums;
};

// Reads the figures of a table in one pass, by SQL on the storage itself, so that the
// engine's own reading of rows (which the copy uses) is not what vouches for the copy.
TableFigures tableFigures(engine::Connection& c, const QString& alias, const engine::TableDef& def);

// The lines a comparison of two sides prints: one per table that agrees, one per figure that
// does not, naming the table and the field with both figures.
struct MoveComparison {
    QStringList lines;
    int differences = 0;
    bool equal() const { return differences == 0; }
};

// Compares the figures table by table; a table missing on one side is a difference too.
MoveComparison compareFigures(const QList<TableFigures>& source, const QList<TableFigures>& target);

} // namespace gk::domain
