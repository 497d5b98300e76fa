#pragma once

#include "engine/Field.h"
#include "engine/Value.h"

#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

namespace gk::test {

// Data folders as an older version of the program left them, built from today's definitions
// with columns, widths and keys taken away.
struct OlderFolders {
    QTemporaryDir dir;
    QString ledger;
    QString common;

    OlderFolders();
    QString gk() const;
    QString kpi() const;
    QString sifranti() const;
    QString obresti() const;
    QString poda() const;
};

// Today's table without the fields named (and without the tags on them).
engine::TableDef without(engine::TableDef def, const QStringList& fields);
// The table with its primary keys as plain tags of the same name.
engine::TableDef noPrimaryKeys(engine::TableDef def);
engine::TableDef narrower(engine::TableDef def, const QString& field, int width);
engine::TableDef withTags(engine::TableDef def, const QList<engine::TagDef>& tags);

// A new file `path` holding exactly these tables, attached under `alias`.
void makeFile(const QString& path, const QString& alias, const QList<engine::TableDef>& tables);
void addRow(const QString& path, const QString& alias, const QString& table,
            std::initializer_list<std::pair<const char*, engine::Value>> values, bool deleted = false);
// Every row of a query on the file, each column as text.
QList<QStringList> fileRows(const QString& path, const QString& sql);
// Everything a file holds: its catalogue (tables, indexes, views with their SQL) and every
// table's rows in stored order, so that two states of a file compare as lists.
QStringList fileState(const QString& path);
// The declared fields of a table as "name notation", in stored order; its tags as names.
QStringList fieldsOf(const QString& path, const QString& table);
QStringList tagsOf(const QString& path, const QString& table);

} // namespace gk::test
