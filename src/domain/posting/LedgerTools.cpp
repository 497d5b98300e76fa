#include "domain/posting/LedgerTools.h"

#include "domain/posting/AccountTurnover.h"

#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TablesInUse.h"
#include "engine/Value.h"
#include "engine/Workspace.h"

namespace gk::domain {

namespace {

using engine::Connection;
using engine::Decimal;
using engine::Statement;

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");

engine::Cursor& workingRecord(engine::Cursor& prom)
{
    if (!prom.first())
        throw engine::EngineError(QStringLiteral("Delovni zapis PROM manjka v bazi GK."));
    return prom;
}

// The tables a tool works on by SQL, in shared use like a form's: a workstation that holds
// one exclusively (packing, restructuring) shuts the tool out with its message.
engine::TablesInUse inUse(engine::Workspace& ws, const QStringList& gkTables, const QStringList& sifrantiTables = {})
{
    QList<QPair<QString, QString>> tables;
    for (const QString& t : gkTables)
        tables.append({Gk, t});
    for (const QString& t : sifrantiTables)
        tables.append({Sifranti, t});
    return engine::TablesInUse(ws.connection(), tables, engine::Use::Shared, ws.name());
}

QString documentText(const QString& document)
{
    return engine::fitText(document, 10);
}

// Whether a text column may read as empty once trimmed: every character QString::trimmed
// drops lies below '!' or from U+0085 up, so a text it empties starts there (or is empty).
// Both storages compare texts by code point. Two parameters, bound by bindMayReadEmpty.
QString mayReadEmpty(const QString& column)
{
    return QStringLiteral("%1 < ? OR %1 >= ?").arg(column);
}

void bindMayReadEmpty(Statement& st, int first)
{
    st.bindText(first, QStringLiteral("!"));
    st.bindText(first + 1, QString(QChar(0x85)));
}

} // namespace

QString lineNumberText(std::int64_t zapSt)
{
    return QString::number(zapSt).rightJustified(10, u' ');
}

Turnover recomputeTurnover(engine::Workspace& ws, Recompute how)
{
    Connection& c = ws.connection();
    const engine::TablesInUse tables = inUse(ws, {QStringLiteral("PROMGK"), QStringLiteral("PROMKON")});
    Turnover t{Decimal(0, 2), Decimal(0, 2)};
    ws.atomically([&] {
        ws.ensureWriting(); // the sums and the write under one lock: nothing slips in between
        // One walk of the lines: the overall totals are the sums of the rebuilt kept turnover.
        if (how == Recompute::FromLines || !ensureAccountTurnover(ws))
            rebuildAccountTurnover(ws);
        Statement sums = c.prepare(QStringLiteral("SELECT coalesce(sum(\"debet\"), 0), coalesce(sum(\"kredit\"), 0) "
                                                  "FROM %1 AS t")
                                       .arg(turnoverRelation(c, true)));
        sums.step();
        t = {Decimal(sums.columnInt(0), 2), Decimal(sums.columnInt(1), 2)};
        engine::Cursor prom(ws, Gk, QStringLiteral("PROM"));
        workingRecord(prom).setValue(QStringLiteral("salddebet"), t.debit);
        prom.setValue(QStringLiteral("saldkredit"), t.credit);
        return true;
    });
    return t;
}

void addToTurnover(engine::Workspace& ws, const Decimal& debit, const Decimal& credit)
{
    ws.atomically([&] {
        engine::Cursor prom(ws, Gk, QStringLiteral("PROM"));
        workingRecord(prom).addToField(QStringLiteral("salddebet"), debit);
        prom.addToField(QStringLiteral("saldkredit"), credit);
        return true;
    });
}

void rememberDocument(engine::Workspace& ws, const DocumentHeader& header)
{
    ws.atomically([&] {
        engine::Cursor prom(ws, Gk, QStringLiteral("PROM"));
        workingRecord(prom).setValue(QStringLiteral("sif_nal"), engine::Value(header.document));
        prom.setValue(QStringLiteral("datum_nal"), engine::Value(header.date));
        prom.setValue(QStringLiteral("sif_ob"), engine::Value(header.period));
        return true;
    });
}

int checkPostings(engine::Workspace& ws, const std::function<bool(const QString&)>& report)
{
    Connection& c = ws.connection();
    const QString promgk = c.qualified(Gk, QStringLiteral("PROMGK"));
    const QString promsa = c.qualified(Gk, QStringLiteral("PROMSA"));
    const QString kopl = c.qualified(Sifranti, QStringLiteral("KOPL"));
    const QString part = c.qualified(Sifranti, QStringLiteral("PART"));
    const QString sikopl = c.qualified(Gk, QStringLiteral("SIKOPL"));
    const engine::TablesInUse tables = inUse(ws, {QStringLiteral("PROMGK"), QStringLiteral("PROMSA"), QStringLiteral("SIKOPL")},
                                             {QStringLiteral("KOPL"), QStringLiteral("PART")});
    int found = 0;
    bool going = true;
    const auto say = [&](const QString& message) {
        ++found;
        going = report(message);
    };

    // 1. Documents whose debits and credits differ, walked in document order by its tag.
    {
        Statement st = c.prepare(QStringLiteral("SELECT \"sif_nal\" FROM %1 WHERE \"_del\" = 0 GROUP BY \"sif_nal\" "
                                                "HAVING sum(\"debet\") <> sum(\"kredit\") ORDER BY \"sif_nal\"")
                                     .arg(promgk));
        while (going && st.step())
            say(QStringLiteral("Napaka pri ") + documentText(st.columnText(0)));
    }
    // 2. Posting lines in document order. A line gives a message only on an account the chart
    //    lacks, without amounts, or with a document or date that reads as empty, so only such
    //    lines are read, in one scan, and sorted once they are few; each is then checked as
    //    ever. Whether any account is missing is asked once per account (through the promet
    //    tag), so a sound chart costs no look-up per line.
    {
        const QString liveAccounts = QStringLiteral("(SELECT k.\"sif_kon\" FROM %1 k WHERE k.\"_del\" = 0)").arg(kopl);
        Statement any = c.prepare(QStringLiteral("SELECT 1 FROM (SELECT DISTINCT \"sif_kon\" FROM %1 WHERE \"_del\" = 0) AS a "
                                                 "WHERE a.\"sif_kon\" NOT IN %2 LIMIT 1")
                                      .arg(promgk, liveAccounts));
        const bool accountsMissing = any.step();
        Statement st = c.prepare(
            QStringLiteral("WITH f AS MATERIALIZED (SELECT g.\"_recno\", g.\"zap_st\", g.\"sif_nal\", g.\"sif_kon\", "
                           "g.\"debet\", g.\"kredit\", g.\"datum_nal\" FROM %1 g WHERE g.\"_del\" = 0 AND "
                           "((g.\"debet\" = 0 AND g.\"kredit\" = 0) OR %2 OR %3%4)) "
                           "SELECT f.\"zap_st\", f.\"sif_nal\", f.\"debet\", f.\"kredit\", f.\"datum_nal\", "
                           "f.\"sif_kon\" NOT IN %5 FROM f ORDER BY f.\"sif_nal\", f.\"_recno\"")
                .arg(promgk, mayReadEmpty(QStringLiteral("g.\"sif_nal\"")), mayReadEmpty(QStringLiteral("g.\"datum_nal\"")),
                     accountsMissing ? QStringLiteral(" OR g.\"sif_kon\" NOT IN ") + liveAccounts : QString(),
                     liveAccounts));
        bindMayReadEmpty(st, 1);
        bindMayReadEmpty(st, 3);
        while (going && st.step()) {
            const QString zap = lineNumberText(st.columnInt(0));
            if (st.columnInt(5))
                say(QStringLiteral("Napaka konta pri zap.št. ") + zap);
            if (going && st.columnText(1).trimmed().isEmpty())
                say(QStringLiteral("Napaka naloga pri zap.št. ") + zap);
            if (going && st.columnInt(2) == 0 && st.columnInt(3) == 0)
                say(QStringLiteral("Napaka zneska pri zap.št. ") + zap);
            if (going && st.columnText(4).trimmed().isEmpty())
                say(QStringLiteral("Napaka datuma pri zap.št. ") + zap);
        }
    }
    // 3. Open items in table order, with their account and partner looked up by key.
    {
        Statement st = c.prepare(QStringLiteral("SELECT s.\"zap_st\", s.\"sif_nal\", s.\"debet\", s.\"kredit\", "
                                                "s.\"datum_nal\", k.\"_recno\" IS NULL, p.\"_recno\" IS NULL "
                                                "FROM %1 s LEFT JOIN %2 k ON k.\"sif_kon\" = s.\"sif_kon\" AND "
                                                "k.\"_del\" = 0 LEFT JOIN %3 p ON p.\"sif_pp\" = s.\"sif_pp\" AND "
                                                "p.\"_del\" = 0 WHERE s.\"_del\" = 0 ORDER BY s.\"_recno\"")
                                     .arg(promsa, kopl, part));
        while (going && st.step()) {
            const QString zap = lineNumberText(st.columnInt(0));
            if (st.columnInt(5))
                say(QStringLiteral("Saldakonti! Napaka konta pri zap.št. ") + zap);
            if (going && st.columnText(1).trimmed().isEmpty())
                say(QStringLiteral("Saldakonti!Napaka naloga pri zap.št. ") + zap);
            if (going && st.columnInt(2) == 0 && st.columnInt(3) == 0)
                say(QStringLiteral("Saldakonti!Napaka zneska pri zap.št. ") + zap);
            if (going && st.columnText(4).trimmed().isEmpty())
                say(QStringLiteral("Saldakonti!Napaka datuma pri zap.št. ") + zap);
            if (going && st.columnInt(6))
                say(QStringLiteral("Saldakonti!Napaka poslovnega partnerja pri zap.št. ") + zap);
        }
    }
    // 4. Accounts whose synthetic account is not in the synthetic chart.
    {
        Statement st = c.prepare(QStringLiteral("SELECT k.\"sif_kon\" FROM %1 k LEFT JOIN %2 s ON s.\"sif_sikon\" = "
                                                "k.\"sif_skon\" AND s.\"_del\" = 0 WHERE k.\"_del\" = 0 AND "
                                                "s.\"_recno\" IS NULL ORDER BY k.\"_recno\"")
                                     .arg(kopl, sikopl));
        while (going && st.step())
            say(QStringLiteral("Kontni plan! Napaka konta ") + st.columnText(0));
    }
    // 5. Accounts whose kept turnover differs from their lines (a write that went round the
    //    posting tools); ORSUMI sets it right.
    if (going) {
        const engine::TablesInUse kept = inUse(ws, {QStringLiteral("PROMKON")});
        for (const QString& account : accountTurnoverDifferences(ws)) {
            say(accountTurnoverMessage(account));
            if (!going)
                break;
        }
    }
    return found;
}

int transferAccount(engine::Workspace& ws, const QString& from, const QString& to)
{
    Connection& c = ws.connection();
    const engine::FieldDef account = engine::FieldDef::C(QStringLiteral("sif_kon"), 10);
    const engine::TablesInUse tables =
        inUse(ws, {QStringLiteral("PROMGK"), QStringLiteral("PROMSA"), QStringLiteral("PROMKON")});
    int moved = 0;
    const bool kept = ensureAccountTurnover(ws);
    ws.atomically([&] {
        ws.ensureWriting();
        if (kept)
            moveAccountTurnover(ws, from, to);
        for (const QString& table : {QStringLiteral("PROMGK"), QStringLiteral("PROMSA")}) {
            Statement st = c.prepare(QStringLiteral("UPDATE %1 SET \"sif_kon\" = ? WHERE \"sif_kon\" = ? AND \"_del\" = 0")
                                         .arg(c.qualified(Gk, table)));
            st.bind(1, account, engine::Value(to));
            st.bind(2, account, engine::Value(from));
            st.run();
            moved += c.changes();
        }
        return true;
    });
    return moved;
}

} // namespace gk::domain
