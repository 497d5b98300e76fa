#include "report/RowCondition.h"

#include "engine/SortKey.h"

#include "engine/Error.h"

namespace gk::report {

using engine::FieldDef;
using engine::FieldType;
using engine::Value;

namespace {

QString trailingTrimmed(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

// The least text of the bound's length that sorts after every text beginning with the bound:
// its last character raised by one. "field < that" is "the field's first len(bound)
// characters <= bound", and it can use the field's index where a substr() comparison cannot.
// Empty when no such text exists (every character already the highest code point).
QString successorOfPrefix(const QString& bound)
{
    QList<uint> points = bound.toUcs4();
    while (!points.isEmpty()) {
        uint& last = points.last();
        const uint raised = last == 0xD7FF ? 0xE000 : last + 1;
        if (raised <= 0x10FFFF) {
            last = raised;
            return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
        }
        points.removeLast();
    }
    return {};
}

} // namespace

bool RowCondition::isUnset(const FieldDef& field, const Value& bound)
{
    if (bound.isNull())
        return true;
    switch (field.type) {
    case FieldType::Char:
    case FieldType::Memo:
        return bound.toText().trimmed().isEmpty();
    case FieldType::Numeric:
        return bound.toDecimal().isZero();
    case FieldType::Date:
        return !bound.toDate().isValid();
    case FieldType::Logical:
        break;
    }
    throw engine::EngineError(QStringLiteral("Polje %1 ne more imeti meje.").arg(field.name));
}

void RowCondition::bound(const FieldDef& field, const Value& bound, bool upper)
{
    if (isUnset(field, bound))
        return;
    const QString column = engine::quoteIdent(field.name);
    switch (field.type) {
    case FieldType::Char:
    case FieldType::Memo: {
        // Compared over the bound's own length: the blanks that pad a typed bound are not part
        // of it. "field >= bound" is already "the field's first len(bound) characters >= bound".
        const QString text = trailingTrimmed(bound.toText());
        if (!upper) {
            m_terms << column + QStringLiteral(" >= ?");
            m_params << text;
            return;
        }
        const QString after = successorOfPrefix(text);
        if (after.isEmpty()) {
            m_terms << QStringLiteral("substr(%1, 1, %2) <= ?").arg(column).arg(text.toUcs4().size());
            m_params << text;
        } else {
            m_terms << column + QStringLiteral(" < ?");
            m_params << after;
        }
        return;
    }
    case FieldType::Numeric:
        m_terms << column + (upper ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"));
        m_params << Value(bound.toDecimal().rescaled(field.scale));
        return;
    case FieldType::Date:
        m_terms << column + (upper ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"));
        m_params << Value(bound.toDate());
        return;
    case FieldType::Logical:
        return;
    }
}

RowCondition& RowCondition::range(const FieldDef& field, const Value& lowerBound, const Value& upperBound)
{
    bound(field, lowerBound, false);
    bound(field, upperBound, true);
    return *this;
}

RowCondition& RowCondition::wholeRange(const FieldDef& field, const Value& lowerBound, const Value& upperBound)
{
    if (field.type != FieldType::Char)
        throw engine::EngineError(QStringLiteral("Polje %1 nima šifre.").arg(field.name));
    const QString column = engine::quoteIdent(field.name);
    if (!isUnset(field, lowerBound)) {
        m_terms << column + QStringLiteral(" >= ?");
        m_params << engine::normalize(field, lowerBound);
    }
    if (!isUnset(field, upperBound)) {
        m_terms << column + QStringLiteral(" <= ?");
        m_params << engine::normalize(field, upperBound);
    }
    return *this;
}

RowCondition& RowCondition::lower(const FieldDef& field, const Value& value)
{
    bound(field, value, false);
    return *this;
}

RowCondition& RowCondition::upper(const FieldDef& field, const Value& value)
{
    bound(field, value, true);
    return *this;
}

RowCondition& RowCondition::oneOf(const FieldDef& field, const QList<Value>& values)
{
    if (values.isEmpty()) {
        // Nothing picked matches nothing; the callers do not run a report then anyway.
        m_terms << QStringLiteral("FALSE");
        return *this;
    }
    QStringList marks;
    for (const Value& v : values) {
        marks << QStringLiteral("?");
        // Stored form: codes padded to the field's width, numbers at its scale.
        const Value n = engine::normalize(field, v);
        m_params << (n.isNumber() ? Value(n.toDecimal().rescaled(field.scale)) : n);
    }
    m_terms << QStringLiteral("%1 IN (%2)").arg(engine::quoteIdent(field.name), marks.join(u", "));
    return *this;
}

RowCondition& RowCondition::oneOfNames(const FieldDef& field, const QList<Value>& values)
{
    if (!values.isEmpty()) {
        QStringList marks;
        for (const Value& v : values) {
            marks << QStringLiteral("?");
            m_params << Value(engine::sortKey(engine::normalize(field, v).toText()));
        }
        m_terms << QStringLiteral("%1 IN (%2)").arg(engine::quoteIdent(engine::sortKeyColumn(field.name)),
                                                    marks.join(u", "));
    }
    return oneOf(field, values);
}

engine::Condition RowCondition::condition() const
{
    return {m_terms.join(QStringLiteral(" AND ")), m_params};
}

} // namespace gk::report
