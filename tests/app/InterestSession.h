#pragma once

// The demo company with interest rates of our own: from 1 January 2024 a real rate of 12 %
// and a revaluation rate of 6 % a year (365 days), and partner 9 "ZZ OBRESTI" without lines.
// A second workstation writes the fixtures and reads OBRESTI back.

#include "DemoSession.h"
#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Files.h"

#include <QFileInfo>

namespace gk::test {

struct ObrestiShown {
    QString sifPp;
    std::int64_t sifDok;
    QDate datumDok, datumVal, datumObr;
    std::int64_t stevdni;
    QString znesek, znesekRa, znesRea, znesRev; // as amounts print: 4.93
};

struct InterestSession : DemoSession {
    std::unique_ptr<engine::Workspace> station = std::make_unique<engine::Workspace>("other");

    InterestSession()
    {
        station->attach(session.gkPath, "GK");
        station->attach(session.sifrantiPath, "SIFRANTI");
        station->attach(obrestiPath(), "OBRESTI");
        clearRates();
        rate(QDate(2024, 1, 1), 12000, 6000, 365);
        engine::Cursor part(*station, "SIFRANTI", "PART");
        domain::appendRecord(part, {{"sif_pp", "9"}, {"naz_pp", "ZZ OBRESTI"}});
    }
    QString obrestiPath() const
    {
        return schema::databaseFile(QFileInfo(session.gkPath).absolutePath(), schema::ObrestiName);
    }
    void clearRates()
    {
        engine::Cursor obre(*station, "SIFRANTI", "OBRE");
        while (obre.first())
            obre.deleteRow();
    }
    // Rates in thousandths of a percent.
    void rate(const QDate& from, std::int64_t realna, std::int64_t revalo, int vrsta)
    {
        engine::Cursor obre(*station, "SIFRANTI", "OBRE");
        domain::appendRecord(obre, {{"datum_obr", from},
                                    {"realna", engine::Decimal(realna, 3)},
                                    {"revalorizacijska", engine::Decimal(revalo, 3)},
                                    {"vrsta", engine::Value::integer(vrsta)}});
    }
    QList<ObrestiShown> obresti()
    {
        engine::Cursor c(*station, "OBRESTI", "OBRESTI");
        QList<ObrestiShown> rows;
        for (bool on = c.first(); on; on = c.next())
            rows.append({c.text("sif_pp").trimmed(), c.number("sif_dok").units(), c.date("datum_dok"),
                         c.date("datum_val"), c.date("datum_obr"), c.number("stevdni").units(),
                         c.number("znesek").toString(), c.number("znesek_ra").toString(),
                         c.number("znes_rea").toString(), c.number("znes_rev").toString()});
        return rows;
    }
    // A result left by an earlier calculation.
    void earlierResult()
    {
        engine::Cursor c(*station, "OBRESTI", "OBRESTI");
        domain::appendRecord(c, {{"sif_pp", "OLD"}, {"znes_rea", engine::Decimal(100, 2)}});
    }
};

} // namespace gk::test
