/*
 * Fixes which tables a backup covers, what their files are called, and how many rows go onto each
 * medium. BackupSplit carries the position from one call of next to the following one, so it is
 * asked once per medium, in order, until done.
 */
#include "domain/backup/BackupSet.h"

#include <algorithm>

namespace gk::domain {

const QList<BackupTable>& backupTables()
{
    static const QList<BackupTable> tables{
        {QStringLiteral("Obdo"), QStringLiteral("OBDO"), QStringLiteral("GK"), QStringLiteral("Podatki o obdobjih")},
        {QStringLiteral("Part"), QStringLiteral("PART"), QStringLiteral("SIFRANTI"), QStringLiteral("Podatki o partnerjih")},
        {QStringLiteral("siKopl"), QStringLiteral("SIKOPL"), QStringLiteral("GK"),
         QStringLiteral("Podatki o sintetičnih kontih")},
        {QStringLiteral("Valu"), QStringLiteral("VALU"), QStringLiteral("SIFRANTI"), QStringLiteral("Podatki o valutah")},
        {QStringLiteral("Kopl"), QStringLiteral("KOPL"), QStringLiteral("SIFRANTI"), QStringLiteral("Podatki o kontih")},
        {QStringLiteral("Promsa"), QStringLiteral("PROMSA"), QStringLiteral("GK"), QStringLiteral("Podatki o prometu")},
        {QStringLiteral("Upor"), QStringLiteral("UPOR"), QStringLiteral("SIFRANTI"), QStringLiteral("Podatki o uporabnikih")},
        {QStringLiteral("Promgk"), QStringLiteral("PROMGK"), QStringLiteral("GK"), QStringLiteral("Podatki o prometu")},
    };
    return tables;
}

QString backupFileName(const BackupTable& t)
{
    return t.caption + QStringLiteral(".MP");
}

QString backupPartFileName(const BackupTable& t)
{
    return t.caption + QStringLiteral(".MP1");
}

BackupSplit::BackupSplit(int headerLength, int recordLength, std::int64_t rows)
    : m_header(headerLength), m_record(recordLength), m_rows(rows)
{
}

BackupSplit::Part BackupSplit::next(std::int64_t freeBytes)
{
    const std::int64_t usable = freeBytes - Reserve;
    const std::int64_t left = m_rows - m_next + 1;
    Part part{m_next, 0, false};
    // With a header of 100, records of 50, 1000 rows and 30000 bytes free, 25904 are usable but
    // 50100 needed: the part takes 25804 / 50 = 516 rows. The next starts at row 517 with 484
    // left, needs 24300 and is the last. An empty table still yields a last part, holding the
    // header alone.
    if (m_header + left * m_record <= usable) {
        part.rows = left;
        part.last = true;
        m_done = true;
        return part;
    }
    // A medium too small for the header and one record takes nothing and is asked again.
    part.rows = std::max<std::int64_t>(0, (usable - m_header) / m_record);
    m_next += part.rows;
    return part;
}

} // namespace gk::domain
