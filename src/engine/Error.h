#pragma once

#include <QString>
#include <stdexcept>

namespace gk::engine {

// Every failure inside the engine is one of these; the message is ready to show.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A failing SQLite call, carrying its result code and the statement it ran.
class SqlError : public EngineError {
public:
    SqlError(const QString& message, int code, const QString& sql = {})
        : EngineError(message), m_code(code), m_sql(sql) {}
    int code() const { return m_code; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_sql;
};

// A write that would give a primary key twice.
class DuplicateKeyError : public SqlError {
public:
    using SqlError::SqlError;
};

// A table that cannot be had in the use asked for (shared or exclusive).
class LockError : public EngineError {
public:
    using EngineError::EngineError;
};

// A wait for another workstation's lock that the user gave up: nothing of the write is done.
class WaitAbandoned : public LockError {
public:
    using LockError::LockError;
};

// A table file that is damaged, truncated or not ours.
class FileFormatError : public EngineError {
public:
    using EngineError::EngineError;
};

} // namespace gk::engine
