/*
 * Checks how environment variables choose the storage: without a server variable the folders are
 * used, a server named whole becomes the address, and one named in part or with a bad port is
 * refused with an EngineError. Each test first builds an Environment, which clears the listed
 * variables and sets only the case's own, and then calls the functions that read them. Its
 * destructor puts the old values back, so the tests do not affect one another.
 */
#include "engine/Error.h"
#include "engine/StorageEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <map>
#include <optional>

using namespace gk::engine;

namespace {

// A variable a test sets must be listed here, or it is neither cleared beforehand nor restored
// afterwards.
const char* const Variables[] = {"GK_TEST_SERVER_HOST", "GK_TEST_SERVER_PORT", "GK_TEST_SERVER_DATABASE",
                                 "GK_TEST_SERVER_USER", "PGPASSWORD"};

using Values = std::map<std::string, std::string>;

// Sets exactly the variables given for one case and puts back what the run had afterwards.
class Environment {
public:
    explicit Environment(const Values& values)
    {
        for (const char* name : Variables) {
            // A variable that is set but empty is saved as well, to keep it apart from one not set
            // at all.
            if (qEnvironmentVariableIsSet(name))
                m_saved[name] = qgetenv(name);
            qunsetenv(name);
        }
        // Only after the whole list is cleared, so nothing from the run's own environment mixes
        // with the case.
        for (const auto& [name, value] : values)
            qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
    // A copy would restore the variables a second time, at the end of its own life.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    ~Environment()
    {
        // Goes through the full list and not just m_saved, so variables only the case had set are
        // removed too.
        for (const char* name : Variables) {
            const auto it = m_saved.find(name);
            if (it != m_saved.end())
                qputenv(name, it->second);
            else
                qunsetenv(name);
        }
    }

private:
    std::map<std::string, QByteArray> m_saved;
};

// The password is left out because a server counts as named whole without one.
const Values Complete{{"GK_TEST_SERVER_HOST", "/tmp/gk-server"},
                                                  {"GK_TEST_SERVER_PORT", "25432"},
                                                  {"GK_TEST_SERVER_DATABASE", "gk_test"},
                                                  {"GK_TEST_SERVER_USER", "gk"}};

Values completeWith(const std::string& name, const std::string& value)
{
    auto v = Complete;
    // An empty value removes the variable: completeWith("GK_TEST_SERVER_PORT", "") leaves host,
    // database and user.
    if (value.empty())
        v.erase(name);
    else
        v[name] = value;
    return v;
}

} // namespace

TEST(StorageEnvironment, NothingNamedRunsOnTheFolders)
{
    // A password alone does not name a server.
    Environment env(Values{{"PGPASSWORD", "secret"}});
    EXPECT_FALSE(serverFromEnvironment().has_value());
    EXPECT_FALSE(storageFromEnvironment().isServer());
}

TEST(StorageEnvironment, AServerNamedWholeIsTheStorage)
{
    Environment env(completeWith("PGPASSWORD", "tajno geslo"));
    const Storage s = storageFromEnvironment();
    ASSERT_TRUE(s.isServer());
    EXPECT_EQ(s.server, (ServerAddress{"/tmp/gk-server", 25432, "gk_test", "gk", "tajno geslo"}));
}

TEST(StorageEnvironment, WithoutAPortTheServersOwnIsTaken)
{
    Environment env(completeWith("GK_TEST_SERVER_PORT", ""));
    const std::optional<ServerAddress> a = serverFromEnvironment();
    ASSERT_TRUE(a.has_value());
    // 5432 is PostgreSQL's usual port.
    EXPECT_EQ(a->port, 5432);
    EXPECT_EQ(a->password, QString()); // libpq may still find one in ~/.pgpass
}

struct Refused {
    const char* name;
    Values values;
    const char* named; // what the message must name
};

class StorageEnvironmentRefuses : public testing::TestWithParam<Refused> {};

// A server named in part must not become a run on the folders that passes unseen.
TEST_P(StorageEnvironmentRefuses, AServerNamedInPart)
{
    Environment env(GetParam().values);
    try {
        storageFromEnvironment();
        FAIL() << "accepted";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(GetParam().named))) << e.message().toStdString();
    }
}

// A port must lie between 1 and 65535, so 70000 and 0 are both refused. With only a port given,
// the message must name the host. The last argument makes `name` part of the test's name, so it
// must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorageEnvironmentRefuses,
    testing::Values(Refused{"NoHost", completeWith("GK_TEST_SERVER_HOST", ""), "GK_TEST_SERVER_HOST"},
                    Refused{"NoDatabase", completeWith("GK_TEST_SERVER_DATABASE", ""), "GK_TEST_SERVER_DATABASE"},
                    Refused{"NoUser", completeWith("GK_TEST_SERVER_USER", ""), "GK_TEST_SERVER_USER"},
                    Refused{"OnlyAPort", {{"GK_TEST_SERVER_PORT", "5432"}}, "GK_TEST_SERVER_HOST"},
                    Refused{"PortNoNumber", completeWith("GK_TEST_SERVER_PORT", "pet"), "pet"},
                    Refused{"PortTooLarge", completeWith("GK_TEST_SERVER_PORT", "70000"), "70000"},
                    Refused{"PortZero", completeWith("GK_TEST_SERVER_PORT", "0"), "GK_TEST_SERVER_PORT"}),
    [](const testing::TestParamInfo<Refused>& c) { return std::string(c.param.name); });
