#include "domain/backup/Backup.h"

#include "domain/posting/AccountTurnover.h"
#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/TableFile.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace gk::domain {

using engine::Connection;

namespace {

const QString PostingLines = QStringLiteral("PROMGK");

// Held for the whole of a table's backup or restore; the table tools see it and take no
// lock of their own.
std::vector<std::unique_ptr<engine::Cursor>> holdExclusively(engine::Workspace& ws, const BackupTable& t)
{
    std::vector<std::unique_ptr<engine::Cursor>> held;
    held.push_back(std::make_unique<engine::Cursor>(ws, t.alias, t.table, engine::Use::Exclusive));
    if (t.table == PostingLines)
        held.push_back(std::make_unique<engine::Cursor>(ws, t.alias, QStringLiteral("PROMKON"), engine::Use::Exclusive));
    return held;
}

std::int64_t storedRows(Connection& c, const BackupTable& t)
{
    engine::Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(c.qualified(t.alias, t.table)));
    st.step();
    return st.columnInt(0);
}

// A medium carries one file per table: a file of an earlier backup under the other name
// would be taken for a part of this one on restore.
void removeStale(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw engine::EngineError(QStringLiteral("Stare datoteke %1 ni mogoče izbrisati.").arg(QDir::toNativeSeparators(path)));
}

// The posting lines came back without their kept turnover: it and PROM's overall turnover
// follow from them again, in the restore's own transaction.
void turnoverFromRestoredLines(engine::Workspace& ws)
{
    Connection& c = ws.connection();
    rebuildAccountTurnover(ws);
    const QString kept = c.qualified(QStringLiteral("GK"), QStringLiteral("PROMKON"));
    c.exec(QStringLiteral("UPDATE %1 SET \"salddebet\" = (SELECT coalesce(sum(\"debet\"), 0) FROM %2 WHERE \"_del\" = 0), "
                          "\"saldkredit\" = (SELECT coalesce(sum(\"kredit\"), 0) FROM %2 WHERE \"_del\" = 0)")
               .arg(c.qualified(QStringLiteral("GK"), QStringLiteral("PROM")), kept));
}

// Checks a part whole: its own structure and checksum, and that it is this table's.
QString partProblem(const BackupTable& t, const QString& path)
{
    try {
        if (engine::readTableFileHeader(path).def.name.compare(t.table, Qt::CaseInsensitive) != 0)
            return QStringLiteral("Datoteka %1 ni varnostna kopija tabele %2; tabela ostane nespremenjena.")
                .arg(QDir::toNativeSeparators(path), t.table);
        engine::verifyTableFile(path);
    } catch (const engine::EngineError& e) {
        return e.message() + QStringLiteral(" Tabela %1 ostane nespremenjena.").arg(t.table);
    }
    return QString();
}

// The medium of the part just read, put in again: byte for byte the part kept before it.
bool sameFile(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

} // namespace

std::int64_t freeSpaceOf(const QString& folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

bool backupTable(engine::Workspace& ws, const BackupTable& t, const QString& folder, const BackupMedia& media)
{
    Connection& c = ws.connection();
    const auto held = holdExclusively(ws, t);
    const engine::TableFileShape shape = engine::tableFileShape(c.tableDef(t.alias, t.table));
    const auto pack = [&] {
        engine::tabletools::pack(ws, t.alias, t.table);
        return BackupSplit(shape.headerLength, shape.recordLength, storedRows(c, t));
    };
    BackupSplit split(shape.headerLength, shape.recordLength, storedRows(c, t));
    std::int64_t freeBytes = media.freeSpace(folder);
    BackupSplit::Part part = split.next(freeBytes);
    // Packing rewrites the whole table, so one with nothing to remove is left as it is. Parts
    // over several media must be cut from the packed table before the first is written; a
    // table that fits on one medium as it is finds its deleted rows in the writing itself.
    if (!part.last) {
        engine::Statement deleted = c.prepare(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE \"_del\" <> 0)").arg(c.qualified(t.alias, t.table)));
        deleted.step();
        const bool anyDeleted = deleted.columnInt(0) != 0;
        deleted.reset();
        if (anyDeleted) {
            split = pack();
            part = split.next(freeBytes);
        }
    }
    const QDir dir(folder);
    std::int64_t written = 0; // the record number of the last row on the media so far
    for (;;) {
        if (part.last || part.rows > 0) {
            const QString name = part.last ? backupFileName(t) : backupPartFileName(t);
            removeStale(dir.filePath(part.last ? backupPartFileName(t) : backupFileName(t)));
            const engine::TableFileRowsWritten out = engine::writeTableFileRows(
                c, t.alias, t.table, dir.filePath(name), {written, part.last ? -1 : part.rows, true});
            if (out.deletedFound) {
                // Only a table that fit as it was gets here; packed, it fits still.
                split = pack();
                part = split.next(freeBytes);
                continue;
            }
            written = out.lastRecno;
        }
        if (split.done())
            return true;
        if (!media.changeMedium())
            return false;
        freeBytes = media.freeSpace(folder);
        part = split.next(freeBytes);
    }
}

RestoreOutcome restoreTable(engine::Workspace& ws, const BackupTable& t, const QString& folder,
                            const RestoreMedia& media)
{
    RestoreOutcome out;
    const QDir dir(folder);
    const QString whole = dir.filePath(backupFileName(t));
    QStringList parts;
    std::unique_ptr<QTemporaryDir> staging;
    if (QFile::exists(dir.filePath(backupPartFileName(t)))) {
        // The media come out one by one, so each part is checked and kept aside until the
        // last one is read; only then is the table touched.
        staging = std::make_unique<QTemporaryDir>();
        if (!staging->isValid())
            throw engine::EngineError(QStringLiteral("Začasne mape za restavriranje ni mogoče narediti."));
        for (;;) {
            const QString part = dir.filePath(backupPartFileName(t));
            const bool last = QFile::exists(whole);
            const QString path = last ? whole : part;
            if ((last || QFile::exists(part)) && (parts.isEmpty() || !sameFile(path, parts.last()))) {
                if (const QString problem = partProblem(t, path); !problem.isEmpty()) {
                    out.problem = problem;
                    return out;
                }
                const QString kept = staging->filePath(QString::number(parts.size() + 1));
                if (!QFile::copy(path, kept))
                    throw engine::EngineError(
                        QStringLiteral("Datoteke %1 ni mogoče prebrati.").arg(QDir::toNativeSeparators(path)));
                parts << kept;
                if (last)
                    break;
            }
            if (!media.nextMedium(t)) {
                out.cancelled = true;
                return out;
            }
        }
    } else if (!QFile::exists(whole)) {
        out.problem = QStringLiteral("Datoteke %1 ni v mapi %2; tabela %3 ostane nespremenjena.")
                          .arg(backupFileName(t), QDir::toNativeSeparators(folder), t.table);
        return out;
    } else {
        if (const QString problem = partProblem(t, whole); !problem.isEmpty()) {
            out.problem = problem;
            return out;
        }
        parts << whole;
    }

    const auto held = holdExclusively(ws, t);
    ws.atomically([&] {
        {
            // The trail records the restore once, not every row it empties and writes: what
            // the rows were stays in the entries made when they were written.
            const engine::audit::Suspended quiet(ws.connection());
            engine::tabletools::refill(ws, t.alias, t.table, [&](const QString& into) {
                for (const QString& part : parts)
                    engine::appendFromTableFile(ws, t.alias, into, part);
            });
            if (t.table == PostingLines)
                turnoverFromRestoredLines(ws);
        }
        engine::Connection& c = ws.connection();
        engine::Statement rows =
            c.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE \"_del\" = 0").arg(c.qualified(t.alias, t.table)));
        rows.step();
        engine::audit::recordSummary(
            c, t.alias, t.table,
            QStringLiteral("Restavrirano iz %1: %2 zapisov").arg(QDir::toNativeSeparators(folder)).arg(rows.columnInt(0)));
        return true;
    });
    out.restored = true;
    return out;
}

} // namespace gk::domain
