#pragma once

#include "engine/Driver.h"

#include <QString>
#include <QStringList>

namespace gk::bench {

// The database server a benchmark compares with the folders: the one GK_TEST_SERVER_* names
// (engine/StorageEnvironment.h), or else a throwaway cluster of the benchmark's own, started
// through scripts/test-server in a temporary folder and stopped with this object. The own
// cluster is made as durable as SQLite under synchronous=FULL (fsync, synchronous commit and
// full pages on: the test cluster turns them off for speed), so that both sides pay for the
// same promise; a server of one's own is used as it is set up.
class BenchServer {
public:
    BenchServer();
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    const engine::Storage& storage() const { return m_storage; }
    bool own() const { return !m_folder.isEmpty(); }
    // The server's durability settings, for the notes beside the figures.
    QString settings() const;
    // Brings a book just filled to how it stands in use: vacuumed and with the planner's
    // statistics, as the server's autovacuum leaves it a minute or two after a fill (and a move
    // to a server leaves the statistics). Without them the planner takes every `_del = 0` for a
    // rare row and sorts the book rather than read its index; while autovacuum catches up, it
    // works beside the figures.
    void settle() const;

private:
    void stop() noexcept;
    // Runs SQL through psql on the server; returns its unaligned output.
    QString psql(const QStringList& commands) const;

    QString m_folder; // the own cluster's, empty for a server of one's own
    engine::Storage m_storage;
};

} // namespace gk::bench
