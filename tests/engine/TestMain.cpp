// The engine tests' main: with GK_TEST_STORAGE=server every connection a test makes without
// naming its storage lives on the test server (GK_TEST_SERVER_*), so that the same tests
// prove the engine on both storages.
#include "TestServer.h"

#include "engine/Driver.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// What ctest counts as a skipped test (SKIP_RETURN_CODE of the server's tests).
constexpr int Skipped = 77;

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (gk::test::onServer()) {
        const std::optional<gk::engine::ServerAddress> address = gk::test::testServerAddress();
        if (!address) {
            const bool required = gk::test::testServerRequired();
            std::fprintf(stderr, "%s: GK_TEST_STORAGE=server, but GK_TEST_SERVER_HOST is not set\n",
                         required ? "FAILED" : "SKIPPED");
            return required ? 1 : Skipped;
        }
        gk::engine::Storage::setCurrent(gk::engine::Storage::onServer(*address));
    }
    return RUN_ALL_TESTS();
}
