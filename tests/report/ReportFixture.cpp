/*
 * Builds the databases the report tests run on and holds their shared helpers. A Ledger creates
 * and attaches its files, add() and line() fill them, linesByAccount() and testLayout() give a run
 * its query and layout, and expectGolden() judges the printed text. Amounts are passed as whole
 * cents and turned into decimals by money().
 */
#include "ReportFixture.h"

#include "domain/posting/AccountTurnover.h"

#include "engine/Error.h"
#include "report/LayoutLibrary.h"
#include "schema/Create.h"
#include "schema/Files.h"
#include "schema/Views.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace gk::test {

using engine::Value;

// The member order matters: dir is built first, since both paths lie in it, and destroyed last,
// after ws. The files must be created before they are attached, and the views come once both are.
Ledger::Ledger()
    : gkPath(schema::databaseFile(dir.path(), schema::Database::Gk)),
      sifrantiPath(schema::databaseFile(dir.path(), schema::Database::Sifranti))
{
    schema::createDatabase(schema::Database::Gk, gkPath);
    schema::createDatabase(schema::Database::Sifranti, sifrantiPath);
    ws = std::make_unique<engine::Workspace>(QStringLiteral("report-test"));
    ws->attach(gkPath, QStringLiteral("GK"));
    ws->attach(sifrantiPath, QStringLiteral("SIFRANTI"));
    schema::createLedgerViews(ws->connection());
}

void Ledger::add(const QString& alias, const QString& table,
                 const QList<QList<std::pair<const char*, Value>>>& rows)
{
    engine::Cursor c(*ws, alias, table);
    ws->begin();
    for (const auto& values : rows) {
        QList<Value> row = engine::blankRow(c.def());
        for (const auto& [field, value] : values) {
            const int i = c.def().fieldIndex(QLatin1String(field));
            // A misspelt field name throws before the commit; otherwise the row would quietly keep
            // a blank there.
            if (i < 0)
                throw engine::EngineError(QStringLiteral("No field %1 in %2").arg(QLatin1String(field), table));
            row[i] = value;
        }
        c.appendRow(row);
    }
    // Lines written in bulk keep the turnover kept per account as the store path would.
    if (table.compare(QLatin1String("PROMGK"), Qt::CaseInsensitive) == 0) {
        // The rebuild runs after the rows are in and before the commit, so lines and turnover are
        // stored together. Other tables, PROMSA among them, skip it.
        ws->ensureWriting();
        domain::rebuildAccountTurnover(*ws);
    }
    ws->commit();
}

void Ledger::line(int zapSt, const char* konto, std::int64_t debetCents, std::int64_t kreditCents, const char* tekst)
{
    add("GK", "PROMGK",
        {{"zap_st", Value::integer(zapSt)},
         {"sif_nal", "N1"},
         {"datum_nal", QDate(2024, 3, 1).addDays(zapSt)},
         {"sif_kon", konto},
         {"debet", money(debetCents)},
         {"kredit", money(kreditCents)},
         {"tekst", tekst}});
}

// Returns the first column of each row, trimmed; a null comes back as the text NULL, which tells
// it from an empty value.
QStringList Ledger::column(const QString& sql)
{
    engine::Statement st = connection().prepare(sql);
    QStringList out;
    while (st.step())
        out << (st.columnIsNull(0) ? QStringLiteral("NULL") : st.columnText(0).trimmed());
    return out;
}

report::RowQuery linesByAccount()
{
    report::RowQuery query;
    query.database = QStringLiteral("GK");
    query.relation = QStringLiteral("PROMGK");
    // Many lines share an account, so the record number is what makes the order unique; a keyed
    // resume would otherwise skip or repeat rows.
    query.order = {QStringLiteral("sif_kon"), QStringLiteral("_recno")};
    query.keyed = true;
    return query;
}

std::shared_ptr<const report::CompiledLayout> testLayout(const QString& name, const QList<engine::FieldDef>& fields,
                                                         const report::Variables& vars)
{
    const QString path = QDir(QStringLiteral(GK_REPORT_TEST_DIR "/layouts")).filePath(name + ".layout");
    return report::loadLayout(path, fields, vars);
}

// The comparison is exact, line ends and page breaks included. A missing golden file fails like a
// differing one and also leaves the actual text behind, which is how to get the text for a new
// case. The failure does not stop the test.
void expectGolden(const QString& name, const QString& actual)
{
    QFile file(QDir(QStringLiteral(GK_REPORT_TEST_DIR "/golden")).filePath(name));
    const bool found = file.open(QIODevice::ReadOnly);
    if (found && QString::fromUtf8(file.readAll()) == actual)
        return;
    QDir().mkpath(QStringLiteral(GK_REPORT_ACTUAL_DIR));
    QFile out(QDir(QStringLiteral(GK_REPORT_ACTUAL_DIR)).filePath(name));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual.toUtf8());
    ADD_FAILURE() << (found ? "report text differs from golden/" : "no golden file golden/") << name.toStdString()
                  << "; actual text in "
                  << out.fileName().toStdString() << "\n"
                  << actual.toStdString();
}

Value money(std::int64_t cents)
{
    return engine::Decimal(cents, 2);
}

} // namespace gk::test
