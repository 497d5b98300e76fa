#pragma once

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "QtPrint.h"
#include "TestServer.h"

#include <QTemporaryDir>
#include <memory>

namespace gk::test {

// A fresh folder per test with one database holding a small posting-line table.
struct TestDb {
    QTemporaryDir dir;
    QString path;
    TestDb();
    ~TestDb(); // on a server, its schemas go with it
    QString file(const QString& name) const { return dir.filePath(name); }
    // A workspace with the database attached as "GK".
    std::unique_ptr<engine::Workspace> workspace(const QString& name = QStringLiteral("test")) const;
    static engine::TableDef linesDef();
};

} // namespace gk::test
