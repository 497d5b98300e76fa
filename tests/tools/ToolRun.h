#pragma once

#include "../engine/QtPrint.h"
#include "engine/Workspace.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace gk::test {

// What a run of gk-orodja left: its exit code and what it printed.
struct ToolResult {
    int code = -1;
    QString out;
    QString err;
};

// A fresh installation with the demo company, made by the tool itself, and its administrator
// ADM with the password in a file of its own.
struct ToolInstallation {
    QTemporaryDir dir;
    QString folder;  // the installation folder
    QString ledger;  // its business-year folder
    QString common;  // its common folder
    QString passwordFile;

    ToolInstallation();
    // The tool on this installation; `login` adds the administrator's code and password file.
    ToolResult run(const QStringList& args, bool login = true, const QByteArray& input = {}) const;
    // A file in the temporary folder with `text`; returns its path.
    QString file(const QString& name, const QByteArray& text) const;
    // Adds a user with `level` and `password` to UPOR.
    void addUser(const QString& code, int level, const QString& password) const;
    // A workspace with GK and SIFRANTI attached, for reading and preparing the books.
    std::unique_ptr<engine::Workspace> workspace() const;
    // Every row of a query over that workspace, each column as text trimmed; tables are named
    // by database alias as GK.PROMGK or SIFRANTI.UPOR.
    QList<QStringList> rows(const QString& sql) const;
    // Runs a statement named the same way, to put a fault into the books behind the program.
    void exec(const QString& sql) const;
};

ToolResult runTool(const QStringList& args, const QByteArray& input = {});

} // namespace gk::test
