#pragma once

#include "domain/users/AccessLevels.h"
#include "engine/Connection.h"
#include "engine/Workspace.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace gk::tools {

struct Arguments;

// Gives up a wait for another workstation's lock after a set time: an unattended run must end
// with a refusal rather than wait through the night.
class LockPatience : public engine::LockWaitObserver {
public:
    explicit LockPatience(int seconds) : m_limit(seconds) {}
    void waitStarted() override { m_since = std::chrono::steady_clock::now(); }
    bool waiting(int) override { return std::chrono::steady_clock::now() - m_since < m_limit; }
    void waitEnded() override {}

private:
    std::chrono::seconds m_limit;
    std::chrono::steady_clock::time_point m_since;
};

// An installation opened as the program's start-up opens it, and the user logged in: the
// settings table, the common folder, the ledger folder of the business year, GK and SIFRANTI
// in one workspace.
class ToolSession {
public:
    // Refused when the installation cannot be opened or the login fails.
    ToolSession(const Arguments& args);
    ~ToolSession();

    // Refused, naming what was asked, unless the user's level passes `gate`.
    void require(const domain::AccessGate& gate, const QString& what) const;

    // The copy of `files` made before a step that cannot be undone, beside the ledger folder;
    // `held` are the tables the caller holds exclusively. Returns the message that says where
    // it went; Refused, before anything changed, when it fails.
    QString safetyCopy(const QStringList& files, const QList<QPair<QString, QString>>& held,
                       const QString& holder) const;

    // A workspace of its own for a tool, with GK and SIFRANTI attached under their names.
    std::unique_ptr<engine::Workspace> workspace(const QString& name) const;
    engine::Workspace& main() { return *m_ws; }

    QString installationFolder;
    QString podaPath;
    QString commonFolder;
    QString ledgerFolder;
    QString gkPath;
    QString sifrantiPath;
    QString sif_up;
    int sto_up = 0;

private:
    void prepare(engine::Workspace& ws) const;

    mutable LockPatience m_patience;
    std::unique_ptr<engine::Workspace> m_ws;
};

// Refused, naming what was asked, unless the user's level passes `gate`.
void requireLevel(const domain::AccessGate& gate, const QString& what, const QString& user, int level);

// The password: the first line of the file given by --geslo-datoteka, else of standard input.
QString readPassword(const Arguments& args);

// The settings table's text field, or empty when it has no such column.
QString podaText(const QString& podaPath, const QString& field);

} // namespace gk::tools
