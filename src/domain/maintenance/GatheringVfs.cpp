/*
 * Puts a write buffer between SQLite and its default file system. gatherOpen sets up a
 * GatheringFile in front of the real file's struct and gives SQLite the gathering methods, which
 * cast the handle back and work on that one file's buffer. Adjacent writes pile up there until one
 * does not fit or does not follow on. Reading, truncating, sizing, syncing and closing call
 * writeOut first, while locking and control calls go straight to the real file. A gathered write
 * has already returned SQLITE_OK, so its failure shows only in a later call.
 */
#include "domain/maintenance/GatheringVfs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace gk::domain {

namespace {

// Large enough that the system's cost of a write call is small beside the copying of the
// bytes; below the 128 KiB that SQLite's own file system writes in one call at most.
constexpr int GatheredBytes = 64 * 1024;

// SQLite's file, and in front of it the run of bytes gathered for one write at `start`. The
// real file's struct follows this one in the memory SQLite gives for both.
struct GatheringFile {
    // Must stay the first member: SQLite holds only a sqlite3_file*, and gathering() casts that
    // same address back.
    sqlite3_file base;
    sqlite3_file* real;
    // Null until the first write that needs it, then owned by this struct until gatherClose frees
    // it.
    char* bytes;
    // Means something only while `length` is above zero; the gathered run covers `start` up to
    // `start + length`.
    sqlite3_int64 start;
    int length;
};

GatheringFile* gathering(sqlite3_file* f)
{
    return reinterpret_cast<GatheringFile*>(f);
}

// The length is cleared whatever the result, so a failed run is not tried again and its error goes
// only to the call that caused the write.
int writeOut(GatheringFile* f)
{
    if (f->length == 0)
        return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->bytes, f->length, f->start);
    f->length = 0;
    return rc;
}

int gatherClose(sqlite3_file* file)
{
    GatheringFile* f = gathering(file);
    // The last run needs the real file still open, so it goes out before xClose. The real file is
    // closed even if that write fails, and the write's error is the one returned.
    const int written = writeOut(f);
    const int closed = f->real->pMethods->xClose(f->real);
    std::free(f->bytes);
    f->bytes = nullptr;
    return written != SQLITE_OK ? written : closed;
}

int gatherRead(sqlite3_file* file, void* to, int amount, sqlite3_int64 offset)
{
    GatheringFile* f = gathering(file);
    // The real file does not hold the gathered bytes yet; a read without this would return old
    // contents or come up short.
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xRead(f->real, to, amount, offset);
}

int gatherWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset)
{
    GatheringFile* f = gathering(file);
    // Only a piece that starts exactly where the run ends and still fits is added. With 4096-byte
    // pages from offset 0, sixteen fill the 65536 bytes; the seventeenth, at 65536, fails the size
    // test, so the run is written out and a new one starts there.
    if (f->length > 0 && offset == f->start + f->length && f->length + amount <= GatheredBytes) {
        std::memcpy(f->bytes + f->length, from, size_t(amount));
        f->length += amount;
        return SQLITE_OK;
    }
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    if (!f->bytes)
        f->bytes = static_cast<char*>(std::malloc(GatheredBytes));
    // Without memory, or for a piece larger than the buffer, the write goes straight through. The
    // run before it is already out, so the order of writes holds.
    if (!f->bytes || amount > GatheredBytes)
        return f->real->pMethods->xWrite(f->real, from, amount, offset);
    std::memcpy(f->bytes, from, size_t(amount));
    f->start = offset;
    f->length = amount;
    return SQLITE_OK;
}

int gatherTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    GatheringFile* f = gathering(file);
    // A run written after the truncation could lengthen the file again.
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int gatherSync(sqlite3_file* file, int flags)
{
    GatheringFile* f = gathering(file);
    // The sync covers only what the real file has been given, so the run goes out first.
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int gatherFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    GatheringFile* f = gathering(file);
    if (const int rc = writeOut(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int gatherLock(sqlite3_file* file, int level)
{
    return gathering(file)->real->pMethods->xLock(gathering(file)->real, level);
}

int gatherUnlock(sqlite3_file* file, int level)
{
    return gathering(file)->real->pMethods->xUnlock(gathering(file)->real, level);
}

int gatherCheckReservedLock(sqlite3_file* file, int* out)
{
    return gathering(file)->real->pMethods->xCheckReservedLock(gathering(file)->real, out);
}

int gatherFileControl(sqlite3_file* file, int op, void* arg)
{
    return gathering(file)->real->pMethods->xFileControl(gathering(file)->real, op, arg);
}

int gatherSectorSize(sqlite3_file* file)
{
    return gathering(file)->real->pMethods->xSectorSize(gathering(file)->real);
}

int gatherDeviceCharacteristics(sqlite3_file* file)
{
    return gathering(file)->real->pMethods->xDeviceCharacteristics(gathering(file)->real);
}

// Version 1: no shared memory (no WAL) and no memory map, which would read around the gathering.
const sqlite3_io_methods GatheringMethods = {
    1, gatherClose, gatherRead, gatherWrite, gatherTruncate, gatherSync, gatherFileSize, gatherLock, gatherUnlock,
    gatherCheckReservedLock, gatherFileControl, gatherSectorSize, gatherDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int gatherOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    GatheringFile* f = gathering(file);
    // SQLite calls xClose only on a file whose pMethods is set, so it stays null until the real
    // open has succeeded.
    f->base.pMethods = nullptr;
    // The real file's struct starts right behind this one, in the room that szOsFile adds for it.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->bytes = nullptr;
    f->start = 0;
    f->length = 0;
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc == SQLITE_OK)
        f->base.pMethods = &GatheringMethods;
    return rc;
}

// SQLite keeps the pointer it is given at registration, so this must live as long as the program.
sqlite3_vfs vfs;
std::once_flag registered;

} // namespace

const char* gatheringVfs()
{
    std::call_once(registered, [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // The copy takes over every function not replaced below, such as deleting files and
        // checking for them.
        vfs = *real;
        vfs.pNext = nullptr;
        vfs.zName = "gk-gathering";
        // SQLite allocates this many bytes for each file it opens, enough for both structs one
        // after the other.
        vfs.szOsFile = int(sizeof(GatheringFile)) + real->szOsFile;
        vfs.pAppData = real;
        vfs.xOpen = gatherOpen;
        // The 0 keeps SQLite's own file system the default; only a connection that asks for this
        // name gathers its writes.
        sqlite3_vfs_register(&vfs, 0);
    });
    return vfs.zName;
}

int writeOutAndSync(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    // SQLite answers this request itself with the handle it opened, so under this file system
    // xSync below is gatherSync, which writes the run out before syncing.
    if (const int rc = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file); rc != SQLITE_OK)
        return rc;
    if (!file || !file->pMethods)
        return SQLITE_MISUSE;
    return file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

} // namespace gk::domain
