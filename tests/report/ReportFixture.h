#pragma once

#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "report/QuerySource.h"
#include "report/ReportRun.h"

#include <QTemporaryDir>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace gk::test {

using FieldValues = std::initializer_list<std::pair<const char*, engine::Value>>;

// A fresh ledger and code-list database per test, made by the schema's own functions and
// attached as GK and SIFRANTI, with the ledger views.
struct Ledger {
    QTemporaryDir dir;
    QString gkPath;
    QString sifrantiPath;
    std::unique_ptr<engine::Workspace> ws;

    Ledger();
    engine::Connection& connection() { return ws->connection(); }
    // Appends rows in one transaction; each starts blank and takes its named values.
    void add(const QString& alias, const QString& table, const QList<QList<std::pair<const char*, engine::Value>>>& rows);
    void add(const QString& alias, const QString& table, FieldValues row) { add(alias, table, {QList(row)}); }
    // A posting line of PROMGK.
    void line(int zapSt, const char* konto, std::int64_t debetCents, std::int64_t kreditCents, const char* tekst = "");
    QStringList column(const QString& sql);
};

// Counts the rows a report pulls from the source it wraps.
class CountingSource : public report::RowSource {
public:
    explicit CountingSource(std::unique_ptr<report::RowSource> inner) : m_inner(std::move(inner)) {}
    const QList<engine::FieldDef>& fields() const override { return m_inner->fields(); }
    bool next() override
    {
        const bool more = m_inner->next();
        if (more)
            ++pulled;
        return more;
    }
    const QList<engine::Value>& row() const override { return m_inner->row(); }
    report::SourcePosition position() const override { return m_inner->position(); }
    void restart(const report::SourcePosition& from) override { m_inner->restart(from); }
    void pause() override { m_inner->pause(); }

    std::int64_t pulled = 0;

private:
    std::unique_ptr<report::RowSource> m_inner;
};

// PROMGK in account order (its tag sif_kon, then the record number).
report::RowQuery linesByAccount();

// A test layout of tests/report/layouts, bound to the source's fields and `vars`.
std::shared_ptr<const report::CompiledLayout> testLayout(const QString& name, const QList<engine::FieldDef>& fields,
                                                         const report::Variables& vars = {});
// The expected text of tests/report/golden/<name>; a differing actual text is written to the
// build tree beside the message, for a diff.
void expectGolden(const QString& name, const QString& actual);

engine::Value money(std::int64_t cents);

} // namespace gk::test
