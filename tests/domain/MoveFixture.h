#pragma once

// An installation with posted documents and open items, and the places a move takes it:
// a second folder, or, when GK_TEST_SERVER_* name one, the test server and from there back to
// a third folder. With GK_TEST_SERVER_REQUIRED=1 a server that cannot be reached fails the
// test instead of letting it pass on folders alone.

#include "domain/maintenance/StorageMove.h"
#include "engine/Connection.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace gk::test {

// The test server (TestServer.h) as a storage, when one is named.
std::optional<engine::Storage> testServer();
// Empty when the storage answers; otherwise why not.
std::optional<QString> unreachable(const engine::Storage& storage);

struct MoveFixture : ::testing::Test {
    QTemporaryDir dir;
    QString ledger;       // the source's ledger folder
    QString sifranti;     // the source's code lists
    engine::Storage folders = engine::Storage::folders();
    std::optional<engine::Storage> server; // set when the moves go through the test server

    void SetUp() override;
    void TearDown() override;

    // The source's databases, their targets under `folder` (a folder name inside dir).
    QList<domain::MovedDatabase> databases(const QString& folder) const;
    // The same databases from where the first leg put them, to under `folder`.
    QList<domain::MovedDatabase> onward(const QList<domain::MovedDatabase>& first, const QString& folder) const;
    // A folder inside dir; on the server, the same path names the place of its databases.
    QString place(const QString& folder) const;

    // Appends `n` balanced posting lines to GK by plain SQL, then marks every 7th deleted.
    void addLines(int n);
    // Partners whose names order differently by bytes and by the Slovenian alphabet; one of
    // them with its sort key gone, as another program's write leaves it.
    void addPartners();

    // The first leg's target: the server when there is one, else folders.
    const engine::Storage& firstTarget() const { return server ? *server : folders; }

    // Every column of every table of each database, row by row in record-number order, as
    // text; the source's column list names the columns on both sides.
    static QStringList contents(const engine::Storage& storage, const QList<domain::MovedDatabase>& databases,
                                bool atTarget);
    static bool usable(const engine::Storage& storage, const QString& path)
    {
        return domain::holdsDatabase(storage, path);
    }
};

// A connection with the moved databases attached under their aliases, at their targets.
std::unique_ptr<engine::Connection> openMoved(const engine::Storage& storage,
                                              const QList<domain::MovedDatabase>& databases, bool atTarget = true);

} // namespace gk::test
