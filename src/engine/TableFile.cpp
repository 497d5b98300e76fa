#include "engine/TableFile.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/Error.h"
#include "engine/NameKeys.h"
#include "engine/TableFileLayout.h"
#include "engine/TableFileRecords.h"
#include "engine/Workspace.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <QSet>
#include <limits>
#include <QTemporaryFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace gk::engine {

using namespace tablefile;

namespace {

constexpr qsizetype GatherBytes = 1024 * 1024;

// Syncs a large file behind its writer while the writer goes on, so that the sync at the
// end waits only for the last few megabytes instead of the whole file. An error is kept
// for the end: once reported to this sync, the last one on the same descriptor would not
// see it again.
class SyncBehind {
public:
    explicit SyncBehind(int fd) : m_fd(fd) {}
    ~SyncBehind() { stop(); }

    void wrote(qint64 bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_written += bytes;
            if (m_written - m_asked < Step)
                return;
            m_asked = m_written;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

    // Ends the syncing; the errno of a sync that failed, else 0.
    int stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    static constexpr qint64 Step = 8 * 1024 * 1024;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_asked > m_synced; });
            if (m_stopping)
                return;
            const qint64 target = m_asked;
            lock.unlock();
            const int failed = ::fdatasync(m_fd) != 0 ? errno : 0;
            lock.lock();
            if (failed && !m_error)
                m_error = failed;
            m_synced = target;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    qint64 m_written = 0, m_asked = 0, m_synced = 0;
    bool m_stopping = false;
    int m_error = 0;
};

} // namespace

struct TableFileWriter::Impl {
    QString path;
    TableDef def;
    std::unique_ptr<RecordEncoder> encoder;
    QTemporaryFile out;
    std::unique_ptr<SyncBehind> syncBehind;
    // Memo text is spooled apart, since its area follows all the records.
    std::unique_ptr<QTemporaryFile> memo;
    // Records are gathered into large writes; the checksum goes over each gathered run.
    RecordRun pending;
    std::uint32_t crc = 0;
    std::uint64_t rows = 0;
    std::uint64_t memoSize = 0;
    bool finished = false;

    void write(QIODevice& device, QByteArrayView bytes)
    {
        if (device.write(bytes.data(), bytes.size()) != bytes.size())
            cannotWrite(path, device.errorString());
    }

    [[noreturn]] void rowFailed(std::int64_t before, const QString& why)
    {
        throw EngineError(QStringLiteral("Vrstice %1 ni mogoče zapisati v datoteko %2: %3")
                              .arg(static_cast<std::int64_t>(rows) + before + 1)
                              .arg(shown(path), why));
    }

    void keepPending()
    {
        if (pending.records.size() >= GatherBytes)
            place(pending);
    }

    // Puts a run after the records so far: its memo offsets move past the memo text so far.
    void place(RecordRun& run)
    {
        if (!run.failure.isEmpty())
            rowFailed(run.rows, run.failure);
        if (memoSize != 0 && !run.memoAt.isEmpty()) {
            for (const qsizetype at : std::as_const(run.memoAt))
                put<std::uint64_t>(run.records.data() + at, get<std::uint64_t>(run.records.constData() + at) + memoSize);
            run.sealed = false;
        }
        if (!run.sealed)
            run.seal();
        crc = tableFileCrc32Combine(crc, run.crc, static_cast<std::uint64_t>(run.records.size()));
        write(out, run.records);
        if (!syncBehind)
            syncBehind = std::make_unique<SyncBehind>(out.handle());
        syncBehind->wrote(run.records.size());
        rows += static_cast<std::uint64_t>(run.rows);
        if (!run.memo.isEmpty()) {
            if (!memo) {
                memo = std::make_unique<QTemporaryFile>();
                if (!memo->open())
                    cannotWrite(path, memo->errorString());
            }
            write(*memo, run.memo);
            memoSize += static_cast<std::uint64_t>(run.memo.size());
        }
        run = RecordRun();
        if (&run == &pending)
            pending.records.reserve(GatherBytes + encoder->recordLength());
    }
};

TableFileWriter::TableFileWriter(const QString& path, const TableDef& def) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->def = def;
    if (def.fields.isEmpty() || static_cast<std::uint32_t>(def.fields.size()) > MaxFields)
        throw EngineError(QStringLiteral("Tabela %1 nima polj, ki bi jih lahko zapisali v datoteko.").arg(def.name));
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
        if (seen.contains(f.name.toUpper()))
            throw EngineError(QStringLiteral("Polje %1 je v tabeli %2 dvakrat.").arg(f.name, def.name));
        seen.insert(f.name.toUpper());
    }
    d->encoder = std::make_unique<RecordEncoder>(def);
    if (d->encoder->recordLength() > std::numeric_limits<std::int32_t>::max())
        throw EngineError(QStringLiteral("Zapis tabele %1 je predolg za datoteko tabele.").arg(def.name));
    d->pending.records.reserve(GatherBytes + d->encoder->recordLength());

    d->out.setFileTemplate(path + QStringLiteral(".XXXXXX"));
    if (!d->out.open())
        cannotWrite(path, d->out.errorString());
    // Room for the header, which is written last, when the counts and the checksum are known.
    d->write(d->out, QByteArray(static_cast<qsizetype>(headerLengthFor(static_cast<std::uint32_t>(def.fields.size()))), '\0'));
}

TableFileWriter::~TableFileWriter() = default;

std::int64_t TableFileWriter::rowCount() const
{
    return static_cast<std::int64_t>(d->rows) + d->pending.rows;
}

void TableFileWriter::writeRow(const QList<Value>& values, bool deleted)
{
    if (d->finished)
        throw EngineError(QStringLiteral("Datoteka %1 je že zaključena.").arg(shown(d->path)));
    try {
        d->encoder->append(d->pending, values, deleted);
    } catch (const EngineError& e) {
        d->rowFailed(d->pending.rows, e.message());
    }
    d->keepPending();
}

void TableFileWriter::writeStoredRow(const Statement& st, int firstColumn, bool deleted)
{
    if (!st.handle()) { // a server's row: through its values
        QList<Value> values;
        values.reserve(d->def.fields.size());
        for (int i = 0; i < d->def.fields.size(); ++i)
            values << st.column(firstColumn + i, d->def.fields[i]);
        writeRow(values, deleted);
        return;
    }
    try {
        d->encoder->appendStored(d->pending, st.handle(), firstColumn, deleted);
    } catch (const EngineError& e) {
        d->rowFailed(d->pending.rows, e.message());
    }
    d->keepPending();
}

void TableFileWriter::writeRecords(RecordRun& run)
{
    if (d->finished)
        throw EngineError(QStringLiteral("Datoteka %1 je že zaključena.").arg(shown(d->path)));
    if (d->pending.rows > 0)
        d->place(d->pending);
    d->place(run);
}

const RecordEncoder& TableFileWriter::encoder() const
{
    return *d->encoder;
}

void TableFileWriter::finish()
{
    if (d->finished)
        return;
    d->place(d->pending);
    if (d->memo) {
        if (!d->memo->flush() || !d->memo->seek(0))
            cannotWrite(d->path, d->memo->errorString());
        std::uint64_t copied = 0;
        while (copied < d->memoSize) {
            const QByteArray chunk = d->memo->read(ChunkSize);
            if (chunk.isEmpty())
                cannotWrite(d->path, d->memo->errorString());
            d->write(d->out, chunk);
            d->crc = tableFileCrc32(chunk, d->crc);
            copied += static_cast<std::uint64_t>(chunk.size());
        }
        d->memo.reset();
    }
    const QByteArray header =
        buildHeader(d->def, d->encoder->offsets(), static_cast<std::uint32_t>(d->encoder->recordLength()), d->rows,
                    d->memoSize, d->crc);
    if (!d->out.seek(0))
        cannotWrite(d->path, d->out.errorString());
    d->write(d->out, header);
    if (!d->out.flush())
        cannotWrite(d->path, d->out.errorString());
    if (const int failed = d->syncBehind ? d->syncBehind->stop() : 0)
        cannotWrite(d->path, QString::fromLocal8Bit(std::strerror(failed)));
    if (::fsync(d->out.handle()) != 0)
        cannotWrite(d->path, QString::fromLocal8Bit(std::strerror(errno)));
    // A temporary file is private to its owner; a backup is an ordinary file.
    const auto perms = QFile::exists(d->path) ? QFile::permissions(d->path)
                                              : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    d->out.setPermissions(perms);
    d->out.close();
    if (::rename(QFile::encodeName(d->out.fileName()).constData(), QFile::encodeName(d->path).constData()) != 0)
        cannotWrite(d->path, QString::fromLocal8Bit(std::strerror(errno)));
    d->out.setAutoRemove(false);
    d->finished = true;
    // The rename itself lasts only once the folder is synced; the data is safe either way.
    const int dir = ::open(QFile::encodeName(QFileInfo(d->path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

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
        if (n.scale() > f.scale && n.rescaled(f.scale) != n)
            throw EngineError(QStringLiteral("Številka %1 ima več decimalk, kot jih sprejme polje %2 %3.")
                                  .arg(n.toString(), f.name, f.notation()));
    }
    return normalize(f, v);
}

} // namespace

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
            return f.width == from.width;
        case FieldType::Numeric:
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
        scratchSize += target.fields[i].type == FieldType::Char ? target.fields[i].width : 10;
    }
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
                if (u >= 0x80)
                    return false;
                out[k] = static_cast<char>(u);
            }
            sqlite3_bind_text(h, i + 2, out, f.width, SQLITE_STATIC);
            return true;
        case FieldType::Numeric:
            sqlite3_bind_int64(h, i + 2, get<std::int64_t>(p));
            return true;
        case FieldType::Date:
            if (p[0] == ' ') {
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
                throw DuplicateKeyError(context(e.message()), e.code(), e.sql());
            } catch (const SqlError&) {
                throw;
            } catch (const EngineError& e) {
                throw EngineError(context(e.message()));
            }
            ++appended;
        }
        reader.finish();
        for (const QString& f : target.byNameFields())
            namekeys::fill(c, alias, target.name, f);
        return true;
    });
    return appended;
}

} // namespace gk::engine
