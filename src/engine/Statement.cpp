#include "engine/Connection.h"

#include <sqlite3.h>

namespace gk::engine {

Statement::Statement(Connection& connection, const QString& sql) : m_connection(&connection)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), static_cast<int>(utf8.size()),
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        connection.fail(rc, sql);
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_stmt(other.m_stmt), m_kept(std::move(other.m_kept))
{
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_connection = other.m_connection;
        m_stmt = other.m_stmt;
        m_kept = std::move(other.m_kept);
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_kept.clear();
}

void Statement::bind(int index, const FieldDef& field, const Value& value)
{
    bindValue(m_stmt, index, field, value);
}

void Statement::bindStored(int index, const FieldDef& field, const Value& value)
{
    if (field.type == FieldType::Char || field.type == FieldType::Memo) {
        // Kept until the statement is reset, so SQLite need not copy the text again.
        m_kept.push_back(value.toText().toUtf8());
        const QByteArray& utf8 = m_kept.back();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
        return;
    }
    bindStoredValue(m_stmt, index, field, value);
}

void Statement::bindInt(int index, std::int64_t v)
{
    sqlite3_bind_int64(m_stmt, index, v);
}

void Statement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

void Statement::bindAny(int index, const Value& value)
{
    // Numbers are stored as units of their field's scale, so a number binds as its units:
    // the caller passes it at the scale of the field it is compared with.
    if (value.isNull())
        bindNull(index);
    else if (value.isBool())
        bindInt(index, value.toBool() ? 1 : 0);
    else if (value.isNumber())
        bindInt(index, value.toDecimal().units());
    else
        bindText(index, value.toText());
}

bool Statement::step()
{
    if (!sqlite3_stmt_readonly(m_stmt))
        m_connection->releaseRead();
    const int rc = sqlite3_step(m_stmt);
    m_connection->endWait();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString sql = QString::fromUtf8(sqlite3_sql(m_stmt));
    sqlite3_reset(m_stmt);
    m_connection->fail(rc, sql);
}

void Statement::run()
{
    while (step()) {
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

std::int64_t Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::columnText(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

Value Statement::column(int column, const FieldDef& field) const
{
    return readValue(m_stmt, column, field);
}

} // namespace gk::engine
