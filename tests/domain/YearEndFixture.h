/*
 * Fills an installation with the few master records a ledger needs, then lets a test write rows
 * straight into PROMGK and PROMSA. Amounts are given in cents, and what a test rarely varies, such
 * as dates, period and partner, is fixed here. Whole tables can be read back to compare them
 * before and after an operation.
 */
#pragma once

// A small ledger for the year-end and maintenance tools: a chart whose accounts have their
// synthetic accounts, a partner, and helpers that add posting lines and open items as stored.

#include "../schema/Installation.h"

#include "engine/Value.h"

#include <QDate>

namespace gk::test {

struct SmallLedger : Installation {
    SmallLedger()
    {
        add("GK", "SIKOPL", {{"sif_sikon", engine::Value("100")}, {"naz_sikon", engine::Value("Denar")}});
        add("GK", "SIKOPL", {{"sif_sikon", engine::Value("120")}, {"naz_sikon", engine::Value("Kupci")}});
        add("GK", "SIKOPL", {{"sif_sikon", engine::Value("760")}, {"naz_sikon", engine::Value("Prihodki")}});
        // The synthetic account is the first three digits, so 1200 and 1201 both belong to 120. A
        // new account here needs its synthetic account added above.
        for (const char* account : {"1000", "1200", "1201", "7600"})
            add("SIFRANTI", "KOPL",
                {{"sif_kon", engine::Value(account)}, {"naz_kon", engine::Value(QStringLiteral("Konto %1").arg(account))},
                 {"sif_skon", engine::Value(QString::fromLatin1(account).left(3))}});
        add("SIFRANTI", "PART", {{"sif_pp", engine::Value("P1")}, {"naz_pp", engine::Value("Kupec d.o.o.")}});
    }

    // The contra account, user, period and cost centre are filled in on purpose: a test can then
    // tell an opening line, where they are blank, from a line entered here.
    void line(int zapSt, const char* account, std::int64_t debit, std::int64_t credit, bool deleted = false,
              const char* document = "N1")
    {
        add("GK", "PROMGK",
            {{"zap_st", engine::Value::integer(zapSt)}, {"sif_nal", engine::Value(document)},
             {"datum_nal", engine::Value(QDate(2025, 3, 5))}, {"sif_kon", engine::Value(account)},
             {"sif_protikon", engine::Value("7600")}, {"debet", money(debit)}, {"kredit", money(credit)},
             {"tekst", engine::Value("Račun")}, {"sif_up", engine::Value("ADM")}, {"sif_ob", engine::Value("03")},
             {"sif_sm", engine::Value("S1")}},
            deleted);
    }

    // Two flags stand side by side, closed first and deleted second: false, true is an open item
    // that is marked deleted.
    void item(int zapSt, const char* account, int veznidok, std::int64_t debit, std::int64_t credit, bool closed,
              bool deleted = false)
    {
        add("GK", "PROMSA",
            {{"zap_st", engine::Value::integer(zapSt)}, {"sif_nal", engine::Value("N1")},
             {"datum_nal", engine::Value(QDate(2025, 3, 5))}, {"sif_kon", engine::Value(account)},
             {"debet", money(debit)}, {"kredit", money(credit)}, {"tekst", engine::Value("Račun")},
             {"sif_ob", engine::Value("03")}, {"sif_pp", engine::Value("P1")},
             {"veznidok", engine::Value::integer(veznidok)}, {"datum_dur", engine::Value(QDate(2025, 3, 5))},
             {"datum_val", engine::Value(QDate(2025, 4, 4))}, {"zaprta", engine::Value(closed)}},
            deleted);
    }

    // Every row of a table in stored order, marked deleted included, engine columns first.
    QList<QStringList> table(const QString& alias, const QString& name)
    {
        // The fixed order lets two snapshots be compared with ==, and the engine columns make a
        // renumbered or newly marked row show as a difference.
        return rows(QStringLiteral("SELECT * FROM %1 ORDER BY _recno").arg(connection().qualified(alias, name)));
    }
};

} // namespace gk::test
