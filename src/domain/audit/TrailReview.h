#pragma once

#include "domain/common/Refusal.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace gk::domain {

// What "Revizijska sled" shows: the entries of the audit trail narrowed by table, user, a
// range of days and a document. An empty bound does not narrow.
struct TrailFilter {
    QString tabela;
    QString sif_up;
    QDate od;
    QDate do_;
    QString dokument;
};

// The temporary view over every trail attached to the connection (the books', the VAT
// books', the code lists'), one row per entry with its operation and changes in words.
inline constexpr const char* TrailView = "REVIZIJA";
// Its columns, in the order shown.
QStringList trailColumns();
// Made anew on each call; the connection must have GK or SIFRANTI attached.
void createTrailView(engine::Connection& c);

// The tables the trail watches, for the choice of table.
QStringList trailTables();
// "dodan", "spremenjen", "označen za brisanje", "odstranjen", "povzetek".
QString operationName(const QString& op);

// A reversed range of days is refused on the later bound.
std::optional<Refusal> checkTrailFilter(const TrailFilter& filter);
// The filter as a row condition over the view, every bound a parameter.
engine::Condition trailCondition(const TrailFilter& filter);

} // namespace gk::domain
