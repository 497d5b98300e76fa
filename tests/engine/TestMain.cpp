// The engine tests' main: with GK_TEST_STORAGE=server every connection a test makes without
// naming its storage lives on the test server (GK_TEST_SERVER_*), so that the same tests
// prove the engine on both storages.
#include "TestServer.h"

#include "engine/Driver.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class OnServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::optional<gk::engine::ServerAddress> address = gk::test::testServerAddress();
        if (!address) {
            if (gk::test::testServerRequired())
                FAIL() << "GK_TEST_STORAGE=server and GK_TEST_SERVER_REQUIRED=1, but GK_TEST_SERVER_HOST is not set";
            GTEST_SKIP() << "no test server (GK_TEST_SERVER_HOST)";
        }
        gk::engine::Storage::setCurrent(gk::engine::Storage::onServer(*address));
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (gk::test::onServer())
        ::testing::AddGlobalTestEnvironment(new OnServer);
    return RUN_ALL_TESTS();
}
