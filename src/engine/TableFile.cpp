/*
 * Writes table rows into a file of fixed-length records and loads such files back into tables.
 * TableFileWriter takes rows as values or straight from a SQLite statement, gathers the records in
 * memory and spools memo text apart; finish() then joins header, records and memo text and renames
 * the temporary file into place. Until that rename the target path is untouched. One checksum runs
 * over the records and then the memo text, so both must reach it in file order. Loading pairs
 * fields by name and inserts all the records inside one atomically() call.
 */
#include "engine/TableFile.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/NameKeys.h"
#include "engine/TableFileLayout.h"
#include "engine/Workspace.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <QSet>
#include <limits>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace gk::engine {

using namespace tablefile;

namespace {

// Fills the field's whole slot at p: two bytes per character of width for text, eight for a number
// or a date, one for a flag. The record buffer is reused from row to row, so a byte left unwritten
// would carry over from the row before.
void encodeField(const FieldDef& f, const Value& v, char* p)
{
    switch (f.type) {
    case FieldType::Char: {
        // The width counts characters, the file counts UTF-16 units: a character outside the
        // basic plane takes two, which the trailing padding can usually give back.
        QString t = v.toText();
        // In a field of width 5, three letters, one such character and a space are 5 characters
        // but 6 units; dropping the space makes them fit. Without a space to drop, the text is
        // refused.
        while (t.size() > f.width && t.endsWith(u' '))
            t.chop(1);
        if (t.size() > f.width)
            throw EngineError(QStringLiteral("Besedilo \"%1\" ne gre v polje %2 %3, ker znaki zunaj osnovne ravnine "
                                             "Unicode zasedejo po dve mesti.")
                                  .arg(t.trimmed(), f.name, f.notation()));
        if (!wellFormedUtf16(t))
            throw EngineError(QStringLiteral("Besedilo v polju %1 ni veljaven Unicode.").arg(f.name));
        t = t.leftJustified(f.width, u' ');
        for (int i = 0; i < f.width; ++i)
            put<std::uint16_t>(p + 2 * i, t[i].unicode());
        return;
    }
    case FieldType::Numeric:
        // The units carry no scale, so the value must already be at the field's: 12.50 at scale 2
        // goes out as 1250.
        put<std::int64_t>(p, v.toDecimal().units());
        return;
    case FieldType::Date: {
        const QDate d = v.toDate();
        if (!d.isValid()) {
            // A blank date is eight spaces; bindDirect recognises it by the first of them.
            std::memset(p, ' ', 8);
            return;
        }
        // The slot has room for four digits of the year and no more.
        if (d.year() < 1 || d.year() > 9999)
            throw EngineError(QStringLiteral("Datuma %1 ni mogoče zapisati v polje %2.").arg(d.toString(Qt::ISODate), f.name));
        const QByteArray digits = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(p, digits.constData(), 8);
        return;
    }
    case FieldType::Logical:
        *p = v.toBool() ? 'T' : 'F';
        return;
    case FieldType::Memo:
        return; // the writer places memo text, which needs the memo area
    }
}

} // namespace

struct TableFileWriter::Impl {
    QString path;
    TableDef def;
    QList<int> offsets;
    // Length of one record in bytes, the deleted mark included; the same for each row, as memo
    // text lies outside the record.
    std::uint32_t recordLength = 0;
    QTemporaryFile out;
    // Memo text is spooled apart, since its area follows all the records.
    std::unique_ptr<QTemporaryFile> memo;
    // The row being built. It joins `pending` only when all its fields are in place, so a row that
    // throws midway adds no record.
    QByteArray record;
    // Records are gathered into large writes; the checksum goes over each gathered run.
    QByteArray pending;
    std::uint32_t crc = 0;
    std::uint64_t rows = 0;
    // Both the offset the next memo text will get and, at the end, the size of the whole memo
    // area.
    std::uint64_t memoSize = 0;
    bool finished = false;

    void write(QIODevice& device, QByteArrayView bytes)
    {
        // A short write counts as a failure too, as when the disk fills up.
        if (device.write(bytes.data(), bytes.size()) != bytes.size())
            cannotWrite(path, device.errorString());
    }

    void keepRecord()
    {
        pending.append(record);
        ++rows;
        if (pending.size() >= 1024 * 1024)
            flushRecords();
    }

    void flushRecords()
    {
        crc = tableFileCrc32(pending, crc);
        write(out, pending);
        pending.clear();
    }

    // Puts a reference into the record, eight bytes of offset within the memo area and four of
    // length, and the text itself into the spool. The texts "ab", "" and "č" in turn give (0, 2),
    // (0, 0) and (2, 2), and memoSize ends at 4.
    void placeMemo(const Value& v, char* p)
    {
        const QByteArray utf8 = v.toText().toUtf8();
        if (utf8.size() > std::numeric_limits<std::uint32_t>::max())
            throw EngineError(QStringLiteral("Besedilo opombe je predolgo za datoteko tabele."));
        put<std::uint64_t>(p, utf8.isEmpty() ? 0 : memoSize);
        put<std::uint32_t>(p + 8, static_cast<std::uint32_t>(utf8.size()));
        if (utf8.isEmpty())
            return;
        // The spool is opened at the first text that is not empty, so a table without memo text
        // needs no second file; finish() takes a missing spool to mean an empty memo area.
        if (!memo) {
            memo = std::make_unique<QTemporaryFile>();
            if (!memo->open())
                cannotWrite(path, memo->errorString());
        }
        write(*memo, utf8);
        memoSize += static_cast<std::uint64_t>(utf8.size());
    }
};

// Checks the whole definition before it creates anything, so a table that cannot be written leaves
// no file behind.
TableFileWriter::TableFileWriter(const QString& path, const TableDef& def) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->def = def;
    if (def.fields.isEmpty() || static_cast<std::uint32_t>(def.fields.size()) > MaxFields)
        throw EngineError(QStringLiteral("Tabela %1 nima polj, ki bi jih lahko zapisali v datoteko.").arg(def.name));
    // Only the answer of putName matters here, and the bytes are thrown away. The field names
    // below use the same buffer, so FieldNameLength must not exceed TableNameLength.
    QByteArray probe(TableNameLength, '\0');
    if (!putName(probe.data(), TableNameLength, def.name))
        throw EngineError(
            QStringLiteral("Ime tabele \"%1\" ne gre v datoteko tabele (največ %2 bajtov UTF-8).").arg(def.name).arg(TableNameLength));
    QSet<QString> seen;
    for (const FieldDef& f : def.fields) {
        if (!putName(probe.data(), FieldNameLength, f.name))
            throw EngineError(QStringLiteral("Ime polja \"%1\" ne gre v datoteko tabele (največ %2 bajtov UTF-8).")
                                  .arg(f.name)
                                  .arg(FieldNameLength));
        if (!validField(f))
            throw EngineError(QStringLiteral("Polja %1 %2 ni mogoče zapisati v datoteko tabele.").arg(f.name, f.notation()));
        // Names that differ only in letter case count as the same field.
        if (seen.contains(f.name.toUpper()))
            throw EngineError(QStringLiteral("Polje %1 je v tabeli %2 dvakrat.").arg(f.name, def.name));
        seen.insert(f.name.toUpper());
    }
    qint64 recordLength = 0;
    d->offsets = fieldOffsets(def, &recordLength);
    // The limit is that of a signed int, although the length is kept unsigned: tableFileShape
    // hands it out as an int.
    if (recordLength > std::numeric_limits<std::int32_t>::max())
        throw EngineError(QStringLiteral("Zapis tabele %1 je predolg za datoteko tabele.").arg(def.name));
    d->recordLength = static_cast<std::uint32_t>(recordLength);
    d->record = QByteArray(static_cast<qsizetype>(recordLength), '\0');
    // A run is flushed as soon as it reaches 1 MiB, so it can exceed that by less than one record.
    d->pending.reserve(1024 * 1024 + d->record.size());

    // The temporary file lies beside the target because a rename works only within one file
    // system.
    d->out.setFileTemplate(path + QStringLiteral(".XXXXXX"));
    if (!d->out.open())
        cannotWrite(path, d->out.errorString());
    // Room for the header, which is written last, when the counts and the checksum are known.
    d->write(d->out, QByteArray(static_cast<qsizetype>(headerLengthFor(static_cast<std::uint32_t>(def.fields.size()))), '\0'));
}

// Defined here, where Impl is a complete type. If finish() was not reached, the temporary files
// remove themselves.
TableFileWriter::~TableFileWriter() = default;

std::int64_t TableFileWriter::rowCount() const
{
    return static_cast<std::int64_t>(d->rows);
}

// Takes one value per field, in the order of the definition, and normalizes each before encoding.
// Byte 0 of the record is the deleted mark, '*' or a space.
void TableFileWriter::writeRow(const QList<Value>& values, bool deleted)
{
    if (d->finished)
        throw EngineError(QStringLiteral("Datoteka %1 je že zaključena.").arg(shown(d->path)));
    if (values.size() != d->def.fields.size())
        throw EngineError(
            QStringLiteral("Zapis za tabelo %1 mora imeti %2 polj.").arg(d->def.name).arg(d->def.fields.size()));
    char* r = d->record.data();
    r[0] = deleted ? '*' : ' ';
    try {
        for (int i = 0; i < values.size(); ++i) {
            const FieldDef& f = d->def.fields[i];
            const Value v = normalize(f, values[i]);
            if (f.type == FieldType::Memo)
                d->placeMemo(v, r + d->offsets[i]);
            else
                encodeField(f, v, r + d->offsets[i]);
        }
    } catch (const EngineError& e) {
        // `rows` counts the finished records, so the failing one is the next, counted from 1.
        throw EngineError(QStringLiteral("Vrstice %1 ni mogoče zapisati v datoteko %2: %3")
                              .arg(d->rows + 1)
                              .arg(shown(d->path), e.message()));
    }
    d->keepRecord();
}

// The same record as writeRow makes, read from the statement's current row. The columns from
// firstColumn on must be the table's fields in the order of the definition. Each shortcut ends in
// `continue`; a cell that none of them takes, such as a NULL or a memo, falls through to normalize
// at the bottom of the loop.
void TableFileWriter::writeStoredRow(const Statement& st, int firstColumn, bool deleted)
{
    sqlite3_stmt* h = st.handle();
    char* r = d->record.data();
    r[0] = deleted ? '*' : ' ';
    try {
        for (int i = 0; i < d->def.fields.size(); ++i) {
            const FieldDef& f = d->def.fields[i];
            const int col = firstColumn + i;
            char* p = r + d->offsets[i];
            // One column call per field, the rest read from its value: each column call takes
            // the connection's lock, which costs more than the copying. The statement is ours
            // and used on this thread only.
            sqlite3_value* cell = sqlite3_column_value(h, col);
            // Read before any text call, since SQLite may convert the cell then and its type would
            // no longer be reliable.
            const int kind = sqlite3_value_type(cell);
            // Stored values of the plain kinds are copied; anything else takes the general road.
            if (f.type == FieldType::Char && kind == SQLITE_TEXT) {
                // The text is stored as UTF-8; plain ASCII goes over byte by byte, without
                // SQLite converting it to UTF-16 first.
                const auto* u = sqlite3_value_text(cell);
                // Asked for after the text, because the count belongs to the form SQLite fetched
                // last.
                int m = sqlite3_value_bytes(cell);
                while (m > f.width && u[m - 1] == ' ')
                    --m;
                // Here m counts bytes, so "ččč" in a field of width 3 fails with 6 and goes on to
                // the UTF-16 branch, where it is 3 units and fits.
                bool ascii = m <= f.width;
                for (int k = 0; ascii && k < m; ++k)
                    ascii = u[k] < 0x80;
                if (ascii) {
                    for (int k = 0; k < m; ++k)
                        put<std::uint16_t>(p + 2 * k, u[k]);
                    for (int k = m; k < f.width; ++k)
                        put<std::uint16_t>(p + 2 * k, u' ');
                    continue;
                }
                // This conversion may invalidate `u`, which is not read again.
                const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(h, col));
                int n = sqlite3_column_bytes16(h, col) / 2;
                while (n > f.width && t[n - 1] == u' ')
                    --n;
                bool plain = n <= f.width;
                for (int k = 0; plain && k < n; ++k)
                    plain = t[k] < 0xD800 || t[k] > 0xDFFF;
                // Text with surrogates is left to encodeField, which checks that they pair up and
                // reports what does not fit.
                if (plain) {
                    for (int k = 0; k < n; ++k)
                        put<std::uint16_t>(p + 2 * k, t[k]);
                    for (int k = n; k < f.width; ++k)
                        put<std::uint16_t>(p + 2 * k, u' ');
                    continue;
                }
            } else if (f.type == FieldType::Numeric && kind == SQLITE_INTEGER) {
                // The column already holds units of the field's scale, so no Decimal is needed.
                put<std::int64_t>(p, sqlite3_value_int64(cell));
                continue;
            } else if (f.type == FieldType::Date && kind == SQLITE_TEXT) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                const int n = sqlite3_value_bytes(cell);
                if (n == 0) {
                    std::memset(p, ' ', 8);
                    continue;
                }
                // 2024-03-09 is copied as 20240309. Only the shape is tested here; other shapes,
                // and years that begin with 0, take the general road.
                if (n == 10 && t[4] == '-' && t[7] == '-' && t[0] != '0') {
                    std::memcpy(p, t, 4);
                    std::memcpy(p + 4, t + 5, 2);
                    std::memcpy(p + 6, t + 8, 2);
                    continue;
                }
            } else if (f.type == FieldType::Logical && kind == SQLITE_INTEGER) {
                *p = sqlite3_value_int64(cell) ? 'T' : 'F';
                continue;
            }
            const Value v = normalize(f, st.column(col, f));
            if (f.type == FieldType::Memo)
                d->placeMemo(v, p);
            else
                encodeField(f, v, p);
        }
    } catch (const EngineError& e) {
        throw EngineError(QStringLiteral("Vrstice %1 ni mogoče zapisati v datoteko %2: %3")
                              .arg(d->rows + 1)
                              .arg(shown(d->path), e.message()));
    }
    d->keepRecord();
}

// Must be called for the file to appear at its path; a second call after success does nothing. The
// order matters: records, memo text, header, sync, rename.
void TableFileWriter::finish()
{
    if (d->finished)
        return;
    d->flushRecords();
    if (d->memo) {
        // The spool was being written until now, so its buffer must go out before it is read from
        // the start.
        if (!d->memo->flush() || !d->memo->seek(0))
            cannotWrite(d->path, d->memo->errorString());
        std::uint64_t copied = 0;
        while (copied < d->memoSize) {
            const QByteArray chunk = d->memo->read(ChunkSize);
            // The loop ends by the count of bytes, so an empty read before that means the spool
            // could not be read in full, not that it is done.
            if (chunk.isEmpty())
                cannotWrite(d->path, d->memo->errorString());
            d->write(d->out, chunk);
            d->crc = tableFileCrc32(chunk, d->crc);
            copied += static_cast<std::uint64_t>(chunk.size());
        }
        d->memo.reset();
    }
    // Must come out exactly as long as the room kept by the constructor, or it would run into the
    // first record or leave a gap.
    const QByteArray header = buildHeader(d->def, d->offsets, d->recordLength, d->rows, d->memoSize, d->crc);
    if (!d->out.seek(0))
        cannotWrite(d->path, d->out.errorString());
    d->write(d->out, header);
    if (!d->out.flush())
        cannotWrite(d->path, d->out.errorString());
    // flush() only hands the bytes to the system. They must be on the disk before the rename, or a
    // power cut could leave the final name on a file without its contents.
    if (::fsync(d->out.handle()) != 0)
        cannotWrite(d->path, QString::fromLocal8Bit(std::strerror(errno)));
    // A temporary file is private to its owner; a backup is an ordinary file.
    const auto perms = QFile::exists(d->path) ? QFile::permissions(d->path)
                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // When a file is being replaced, its permissions pass to the new one.
    d->out.setPermissions(perms);
    d->out.close();
    // Replaces an existing file in one step, so a reader finds either the old file or the whole
    // new one.
    if (::rename(QFile::encodeName(d->out.fileName()).constData(), QFile::encodeName(d->path).constData()) != 0)
        cannotWrite(d->path, QString::fromLocal8Bit(std::strerror(errno)));
    // Only now: had the rename failed, the temporary file would still have to be removed.
    d->out.setAutoRemove(false);
    d->finished = true;
    // The rename itself lasts only once the folder is synced; the data is safe either way.
    const int dir = ::open(QFile::encodeName(QFileInfo(d->path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened is passed over, since the file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writeTableFile(Connection& connection, const QString& alias, const QString& table, const QString& path)
{
    writeTableFileRows(connection, alias, table, path, 0, -1);
}

// Writes up to maxRows rows with record numbers above afterRecno, rows marked deleted included.
// With rows 1, 2, 5 and 9 and a limit of 2, the first call writes 1 and 2 and gives lastRecno 2;
// called with that, the next writes 5 and 9. A further call writes a file without rows, returns 0
// and leaves lastRecno at 9.
std::int64_t writeTableFileRows(Connection& connection, const QString& alias, const QString& table,
                                const QString& path, std::int64_t afterRecno, std::int64_t maxRows,
                                std::int64_t* lastRecno)
{
    const TableDef def = connection.tableDef(alias, table);
    TableFileWriter writer(path, def);
    // The deleted mark is column 0, the fields are 1 to n and the record number n + 1; the reading
    // loop below relies on these places.
    QStringList columns{quoteIdent(QLatin1String(DeletedColumn))};
    for (const FieldDef& f : def.fields)
        columns << quoteIdent(f.name);
    columns << quoteIdent(QLatin1String(RecnoColumn));
    Statement st = connection.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT ?")
                                          .arg(columns.join(u", "), connection.qualified(alias, def.name),
                                               quoteIdent(QLatin1String(RecnoColumn))));
    st.bindInt(1, afterRecno);
    // No limit as the largest one: a negative limit means none only to SQLite.
    st.bindInt(2, maxRows < 0 ? std::numeric_limits<std::int64_t>::max() : maxRows);
    std::int64_t last = afterRecno;
    while (st.step()) {
        writer.writeStoredRow(st, 1, st.columnInt(0) != 0);
        last = st.columnInt(def.fields.size() + 1);
    }
    // Set before finish(), so it may be used only if the call returns without an exception.
    if (lastRecno)
        *lastRecno = last;
    writer.finish();
    return writer.rowCount();
}

// Header length and record length without writing a file; the header plus the records at this
// length make up the whole size apart from memo text.
TableFileShape tableFileShape(const TableDef& def)
{
    qint64 recordLength = 0;
    tablefile::fieldOffsets(def, &recordLength);
    return {static_cast<int>(tablefile::headerLengthFor(static_cast<std::uint32_t>(def.fields.size()))),
            static_cast<int>(recordLength)};
}

TableFileInfo readTableFileHeader(const QString& path)
{
    return TableFileReader(path).info();
}

// Reads through all the records and closes with the reader's finish(). Nothing is returned, so a
// bad file can show itself only by an exception.
void verifyTableFile(const QString& path)
{
    TableFileReader reader(path);
    while (reader.next()) {
    }
    reader.finish();
}

namespace {

// A ledger amount must not lose a cent on the way in: a narrower scale is taken only when
// the digits it drops are zeros.
Value toTableField(const FieldDef& f, const Value& v)
{
    if (f.type == FieldType::Numeric) {
        const Decimal n = v.toDecimal();
        // Going into scale 2, 12.500 equals its rescaled 12.50 and passes, while 12.345 does not
        // and is refused.
        if (n.scale() > f.scale && n.rescaled(f.scale) != n)
            throw EngineError(QStringLiteral("Številka %1 ima več decimalk, kot jih sprejme polje %2 %3.")
                                  .arg(n.toString(), f.name, f.notation()));
    }
    return normalize(f, v);
}

} // namespace

// Adds all the records of a file to an existing table and returns their number, those marked
// deleted included, which keep their mark. A target field the file lacks becomes blank; a field
// only the file has is ignored.
std::int64_t appendFromTableFile(Workspace& ws, const QString& alias, const QString& table, const QString& path)
{
    Connection& c = ws.connection();
    audit::refuseChange(alias, table);
    const TableDef target = c.tableDef(alias, table);
    TableFileReader reader(path);
    QList<int> source;
    QStringList columns{quoteIdent(QLatin1String(DeletedColumn))};
    QStringList marks{QStringLiteral("?")};
    for (const FieldDef& f : target.fields) {
        source << reader.info().def.fieldIndex(f.name);
        columns << quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    // Fields that match their source in kind and size bind straight from the record's bytes;
    // the rest, and text that is not plain ASCII, go through values.
    const auto direct = [&](int i) {
        if (source[i] < 0)
            return false;
        const FieldDef& f = target.fields[i];
        const FieldDef& from = reader.info().def.fields[source[i]];
        if (f.type != from.type)
            return false;
        switch (f.type) {
        case FieldType::Char:
            // bindDirect reads as many characters as the target is wide, so the source must have
            // exactly that many.
            return f.width == from.width;
        case FieldType::Numeric:
            // At equal scales the units mean the same, and the room for whole digits must not
            // shrink: (10,2) goes directly into (12,2), but into (9,2) by way of normalize.
            return f.scale == from.scale && from.width - from.scale <= f.width - f.scale;
        case FieldType::Date:
        case FieldType::Logical:
            return true;
        case FieldType::Memo:
            return false;
        }
        return false;
    };
    QList<bool> fast;
    QList<qsizetype> scratchAt;
    qsizetype scratchSize = 0;
    for (int i = 0; i < target.fields.size(); ++i) {
        fast << direct(i);
        scratchAt << scratchSize;
        // Each field gets its own stretch, as all the parameters of a row are bound at once; 10 is
        // the length of an ISO date. Text of 20, a date and text of 5 start at 0, 20 and 30, 35
        // bytes in all.
        scratchSize += target.fields[i].type == FieldType::Char ? target.fields[i].width : 10;
    }
    // SQLITE_STATIC makes SQLite keep pointers into this buffer instead of copying, so it must not
    // be resized or freed while the insert uses it.
    QByteArray scratch(scratchSize, '\0');
    // Binds field i directly if it can; false leaves it to the general road.
    const auto bindDirect = [&](sqlite3_stmt* h, int i) {
        const FieldDef& f = target.fields[i];
        const char* p = reader.fieldBytes(source[i]);
        char* out = scratch.data() + scratchAt[i];
        switch (f.type) {
        case FieldType::Char:
            for (int k = 0; k < f.width; ++k) {
                const std::uint16_t u = get<std::uint16_t>(p + 2 * k);
                // Giving up halfway does no harm: nothing is bound yet, and insert.bind then sets
                // the same parameter.
                if (u >= 0x80)
                    return false;
                out[k] = static_cast<char>(u);
            }
            // Parameter 1 is the deleted mark, so field i is parameter i + 2.
            sqlite3_bind_text(h, i + 2, out, f.width, SQLITE_STATIC);
            return true;
        case FieldType::Numeric:
            sqlite3_bind_int64(h, i + 2, get<std::int64_t>(p));
            return true;
        case FieldType::Date:
            if (p[0] == ' ') {
                // The pointer must not be null, which SQLite would bind as NULL instead of empty
                // text.
                sqlite3_bind_text(h, i + 2, "", 0, SQLITE_STATIC);
                return true;
            }
            std::memcpy(out, p, 4);
            out[4] = '-';
            std::memcpy(out + 5, p + 4, 2);
            out[7] = '-';
            std::memcpy(out + 8, p + 6, 2);
            sqlite3_bind_text(h, i + 2, out, 10, SQLITE_STATIC);
            return true;
        case FieldType::Logical:
            sqlite3_bind_int(h, i + 2, *p == 'T' ? 1 : 0);
            return true;
        case FieldType::Memo:
            return false;
        }
        return false;
    };
    std::int64_t appended = 0;
    ws.atomically([&] {
        ws.ensureWriting();
        Statement insert = c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(c.qualified(alias, target.name), columns.join(u", "), marks.join(u", ")));
        while (reader.next()) {
            const auto context = [&](const QString& why) {
                return QStringLiteral("Zapisa %1 iz datoteke %2 ni mogoče dodati v tabelo %3: %4")
                    .arg(reader.recordNumber())
                    .arg(shown(path), target.name, why);
            };
            try {
                // SQLite accepts no new bindings on a statement that has run until it is reset.
                // This also frees the texts kept for the previous row.
                insert.reset();
                insert.bindInt(1, reader.isDeleted() ? 1 : 0);
                for (int i = 0; i < target.fields.size(); ++i) {
                    if (fast[i] && insert.handle() && bindDirect(insert.handle(), i)) // SQLite's bytes, on folders
                        continue;
                    const FieldDef& f = target.fields[i];
                    insert.bind(i + 2, f, source[i] < 0 ? blankValue(f) : toTableField(f, reader.values()[source[i]]));
                }
                insert.run();
            } catch (const DuplicateKeyError& e) {
                // Keeps the type, code and SQL, so that a caller can still tell a duplicate key;
                // only the message gains the record's number.
                throw DuplicateKeyError(context(e.message()), e.code(), e.sql());
            } catch (const SqlError&) {
                // Passed on unchanged, so its type and code are not lost in the plain EngineError
                // made below.
                throw;
            } catch (const EngineError& e) {
                throw EngineError(context(e.message()));
            }
            ++appended;
        }
        // Still inside the atomic block, so an error about the file as a whole stops the append
        // before it completes.
        reader.finish();
        // The insert sets only the deleted mark and the table's own fields, so the name keys are
        // filled afterwards, once for all the rows.
        for (const QString& f : target.byNameFields())
            namekeys::fill(c, alias, target.name, f);
        return true;
    });
    return appended;
}

} // namespace gk::engine
