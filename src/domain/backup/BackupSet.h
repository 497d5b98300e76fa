#pragma once

#include <QList>
#include <QString>
#include <cstdint>

namespace gk::domain {

// The eight tables ORSHRA saves and ORREST restores, in the order both work through them.
struct BackupTable {
    QString caption; // the check box, and the backup file's name before ".MP"
    QString table;
    QString alias; // GK or SIFRANTI
    QString label;
};
const QList<BackupTable>& backupTables();

// The files of one table in a backup folder: the whole table or its last part, and each
// earlier part of a table split over several media (all under the same name).
QString backupFileName(const BackupTable& t);     // "Obdo.MP"
QString backupPartFileName(const BackupTable& t); // "Obdo.MP1"

// How a table's rows are cut into parts, one per medium: a part holds the header and whole
// records in what a medium has free, less 4096 bytes kept for the file system.
class BackupSplit {
public:
    BackupSplit(int headerLength, int recordLength, std::int64_t rows);

    struct Part {
        std::int64_t firstRow = 1; // 1-based
        std::int64_t rows = 0;
        bool last = false; // the ".MP" file; earlier parts are ".MP1"
    };
    // The part that goes onto a medium with `freeBytes` free, and the rows after it are left.
    Part next(std::int64_t freeBytes);
    bool done() const { return m_done; }

    static constexpr std::int64_t Reserve = 4096;

private:
    int m_header;
    int m_record;
    std::int64_t m_rows;
    std::int64_t m_next = 1;
    bool m_done = false;
};

} // namespace gk::domain
