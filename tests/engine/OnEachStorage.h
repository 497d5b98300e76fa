#pragma once

// Tests that must hold on both storages: a test of this fixture runs once on the folders and
// once on the server the environment names (engine/StorageEnvironment.h). Without one the
// server's run is skipped, unless GK_TEST_SERVER_REQUIRED=1; a server that is named but does
// not answer fails it, so a run meant for the server never passes without it. The test keeps
// its databases under folder(); on the server their schemas are dropped at the end.

#include "TestServer.h"

#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/StorageEnvironment.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <ostream>
#include <string>

namespace gk::test {

enum class StorageUnderTest { Folders, Server };

class OnEachStorage : public testing::TestWithParam<StorageUnderTest> {
protected:
    void SetUp() override
    {
        m_previous = engine::Storage::current();
        // The suite's second run on the server (GK_TEST_STORAGE=server) would only repeat both.
        if (::gk::test::onServer())
            GTEST_SKIP() << "run on both storages by the suite's first run";
        if (GetParam() == StorageUnderTest::Folders) {
            engine::Storage::setCurrent(engine::Storage::folders());
            return;
        }
        std::optional<engine::ServerAddress> address;
        try {
            GK_NEED_SERVER(address);
        } catch (const engine::EngineError& e) {
            FAIL() << e.message().toStdString();
        }
        const engine::Storage server = engine::Storage::onServer(*address);
        try {
            engine::Connection answers(server);
        } catch (const engine::EngineError& e) {
            FAIL() << "the server does not answer: " << e.message().toStdString();
        }
        engine::Storage::setCurrent(server);
        m_server = server;
    }
    void TearDown() override
    {
        engine::Storage::setCurrent(m_previous);
        if (m_server)
            engine::dropServerDatabasesUnder(m_server->server, m_dir.path());
    }

    bool onServer() const { return GetParam() == StorageUnderTest::Server; }
    QString folder() const { return m_dir.path(); }
    // What a helper process is told so that it works on the same storage (the address and
    // the password it takes from the environment it inherits, never from its command line).
    QStringList storageArguments() const { return onServer() ? QStringList{QStringLiteral("--server")} : QStringList{}; }

private:
    engine::Storage m_previous;
    std::optional<engine::Storage> m_server; // the one this test ran on, when a server
    QTemporaryDir m_dir;
};

inline void PrintTo(StorageUnderTest s, std::ostream* os)
{
    *os << (s == StorageUnderTest::Server ? "the server" : "the folders");
}

inline std::string storageName(const testing::TestParamInfo<StorageUnderTest>& info)
{
    return info.param == StorageUnderTest::Server ? "Server" : "Folders";
}

} // namespace gk::test

// Instantiates a suite of OnEachStorage tests for both storages.
#define GK_ON_EACH_STORAGE(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                                  \
                             testing::Values(gk::test::StorageUnderTest::Folders, gk::test::StorageUnderTest::Server), \
                             gk::test::storageName)
