#pragma once

#include "engine/Driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace gk::test {

// The server the server tests use, as engine/StorageEnvironment.h reads it from
// GK_TEST_SERVER_HOST, _PORT, _DATABASE and _USER (scripts/test-server prints them) and
// PGPASSWORD; nothing when they are not set.
std::optional<engine::ServerAddress> testServerAddress();
// True when GK_TEST_SERVER_REQUIRED=1: a test that finds no server then fails.
bool testServerRequired();
// A path no other test (nor another run) uses, for a schema of its own.
QString uniqueServerPath(const QString& stem);
// True when the engine tests run on the test server (GK_TEST_STORAGE=server).
bool onServer();
// Tells, from a session of its own opened at the first call, whether some session holds the
// writer lock of the database at `path` on the test server: a write transaction has begun.
std::function<bool()> writingOnServer(const QString& path);
// Drops the schemas a test made.
void dropServerSchemas(const engine::ServerAddress& address, const QStringList& paths);

} // namespace gk::test

// A test of what only the folders' storage has (files, their bytes, SQLite's own locks).
#define GK_FOLDERS_ONLY(why)                                                                                  \
    do {                                                                                                      \
        if (::gk::test::onServer())                                                                           \
            GTEST_SKIP() << "folders only: " << why;                                                          \
    } while (0)

// A test of something the server does not do yet: skipped there with the reason, until it does.
#define GK_SERVER_GAP(why)                                                                                    \
    do {                                                                                                      \
        if (::gk::test::onServer())                                                                           \
            GTEST_SKIP() << "not yet on the server: " << why;                                                 \
    } while (0)

// In SetUp: skips the test when no server is given, and fails it when one is required.
#define GK_NEED_SERVER(address)                                                                               \
    do {                                                                                                      \
        address = ::gk::test::testServerAddress();                                                            \
        if (!address) {                                                                                       \
            if (::gk::test::testServerRequired())                                                             \
                FAIL() << "GK_TEST_SERVER_REQUIRED=1 but GK_TEST_SERVER_HOST is not set";                     \
            GTEST_SKIP() << "no test server (GK_TEST_SERVER_HOST)";                                           \
        }                                                                                                     \
    } while (0)
