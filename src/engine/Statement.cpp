#include "engine/Connection.h"

namespace gk::engine {

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(&connection), m_driver(connection.driver().prepare(sql))
{
}

Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;
Statement::~Statement() = default;

void Statement::reset()
{
    m_driver->reset();
    m_kept.clear();
}

void Statement::bind(int index, const FieldDef& field, const Value& value)
{
    bindStored(index, field, normalize(field, value));
}

namespace {

// A value as its field stores it: numbers in units of their scale and flags as whole numbers,
// dates as ISO text, text as it is.
template <typename Whole, typename Text>
void asStored(const FieldDef& field, const Value& v, Whole&& whole, Text&& text)
{
    switch (field.type) {
    case FieldType::Char:
    case FieldType::Memo:
        text(v.toText().toUtf8());
        return;
    case FieldType::Numeric:
        whole(v.toDecimal().units());
        return;
    case FieldType::Date: {
        char iso[10];
        text(QByteArray(iso, qsizetype(isoDate(v.toDate(), iso))));
        return;
    }
    case FieldType::Logical:
        whole(v.toBool() ? 1 : 0);
        return;
    }
}

} // namespace

void Statement::bindStored(int index, const FieldDef& field, const Value& v)
{
    asStored(
        field, v, [&](std::int64_t n) { m_driver->bindInt(index, n); },
        [&](QByteArray utf8) { keepAndBind(index, std::move(utf8)); });
}

void Statement::bindStoredArray(int index, const FieldDef& field, const QList<Value>& values)
{
    QByteArray array("{");
    for (const Value& v : values) {
        if (array.size() > 1)
            array += ',';
        asStored(
            field, v, [&](std::int64_t n) { array += QByteArray::number(n); },
            [&](const QByteArray& utf8) {
                // Every element quoted, so that no text reads as NULL or loses its spaces.
                array += '"';
                for (const char c : utf8) {
                    if (c == '"' || c == '\\')
                        array += '\\';
                    array += c;
                }
                array += '"';
            });
    }
    array += '}';
    keepAndBind(index, std::move(array));
}

void Statement::keepAndBind(int index, QByteArray utf8)
{
    // Kept until the statement is reset, so the driver need not copy the text again.
    m_kept.push_back(std::move(utf8));
    const QByteArray& kept = m_kept.back();
    m_driver->bindText(index, std::string_view(kept.constData(), std::size_t(kept.size())), true);
}

void Statement::bindInt(int index, std::int64_t v)
{
    m_driver->bindInt(index, v);
}

void Statement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    m_driver->bindText(index, std::string_view(utf8.constData(), std::size_t(utf8.size())), false);
}

void Statement::bindNull(int index)
{
    m_driver->bindNull(index);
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
    if (!m_driver->readOnly())
        Connection::noteWrite();
    return m_driver->step();
}

void Statement::run()
{
    while (step()) {
    }
}

bool Statement::readOnly() const
{
    return m_driver->readOnly();
}

int Statement::columnCount() const
{
    return m_driver->columnCount();
}

QString Statement::columnName(int column) const
{
    return m_driver->columnName(column);
}

std::int64_t Statement::columnInt(int column) const
{
    return m_driver->columnInt(column);
}

std::string_view Statement::columnUtf8(int column) const
{
    return m_driver->columnUtf8(column);
}

QString Statement::columnText(int column) const
{
    const std::string_view v = m_driver->columnUtf8(column);
    return v.data() ? QString::fromUtf8(v.data(), qsizetype(v.size())) : QString();
}

bool Statement::columnIsNull(int column) const
{
    return m_driver->columnIsNull(column);
}

bool Statement::columnIsInteger(int column) const
{
    return m_driver->columnIsInteger(column);
}

Value Statement::column(int column, const FieldDef& field) const
{
    return readValue(*this, column, field);
}

QString Statement::columnDeclaredType(int column) const
{
    return m_driver->columnDeclaredType(column);
}

QString Statement::sql() const
{
    return m_driver->sql();
}

} // namespace gk::engine
