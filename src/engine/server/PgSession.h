#pragma once

#include "engine/Driver.h"

#include <QString>
#include <memory>
#include <string>

struct pg_conn;
struct pg_result;

namespace gk::engine::server {

// A result of libpq, cleared when it goes.
struct ResultDeleter {
    void operator()(pg_result* r) const;
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

// One session with the server. The password travels only in libpq's connection parameters;
// it is never put into a connection string, a message or a log.
class PgSession {
public:
    explicit PgSession(const ServerAddress& address);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    pg_conn* handle() const { return m_conn; }
    const ServerAddress& address() const { return m_address; }

    // Runs SQL without parameters (several statements may follow each other) and throws on
    // failure. The result of the last statement is returned.
    Result exec(const std::string& sql);
    // One statement with text parameters (null pointers are NULL).
    Result execParams(const std::string& sql, int count, const char* const* values);
    // Throws the engine's error for a failed result (or a lost session when `r` is null).
    [[noreturn]] void fail(const pg_result* r, const std::string& sql) const;
    // True when `r` succeeded; otherwise throws.
    void check(const pg_result* r, const std::string& sql) const;

private:
    ServerAddress m_address;
    pg_conn* m_conn = nullptr;
};

// The message a user reads when the server cannot be reached.
QString unreachableMessage(const ServerAddress& address, const QString& detail);

} // namespace gk::engine::server
