#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace gk::schema {

// The upgrades that bring data made by an older version up to the structure of Tables.h,
// without touching the data stored. Each takes the tables it changes exclusively before it
// changes anything, so that a table another workstation or window holds open stops the whole
// upgrade untouched. Each table's upgrade is one transaction: a failure leaves that table as
// it was, and the tables after it are not touched. Running one again on up-to-date data
// changes nothing but the views and the tags that are rebuilt every time.
//
// Columns added to rows that exist take the column's default (blank, 0, empty date, the
// flag's initial value), as new rows do; nacin_pro of PODA starts at 1. A text column is
// widened and never narrowed, so no stored text is cut.
struct UpgradeReport {
    // The key checks that stopped: each message for a box titled "Napaka" with only OK.
    // The table stays without its primary key; the rest goes on.
    QStringList keyMessages;
    // What stopped the upgrade, naming the table; empty when it ran to the end.
    std::optional<QString> failure;
    bool ok() const { return !failure.has_value(); }
};

// UPGRADE: the settings table PODA.
UpgradeReport upgradeSettingsTable(const QString& podaPath);
// UPGRADE_COMMON: the code lists of SIFRANTI that exist, then its views for the other modules.
UpgradeReport upgradeCodeLists(const QString& sifrantiPath);
// UPGRADE_GK: GK and the free table OBRESTI beside it (made when missing); the ledger views are
// made over GK and SIFRANTI to prove that they fit the upgraded tables.
UpgradeReport upgradeLedger(const QString& gkPath, const QString& sifrantiPath);
// UPGRADE_KPI: KPI in the ledger folder, made whole when the folder has none.
UpgradeReport upgradeVatBooks(const QString& ledgerFolder);

} // namespace gk::schema
