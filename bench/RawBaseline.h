#pragma once

// The baseline of the engine benchmark: the same reads and writes through the sqlite3 C API
// with nothing in between, every statement prepared once.

#include "PostingData.h"
#include "engine/Field.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>

namespace gk::bench {

using engine::FieldDef;
using engine::quoteIdent;

inline const QString Alias = QStringLiteral("GK");
// Posting lines in a table of the bench's own name: the audit trail follows the books' tables
// by name, and this bench measures the engine alone (the trail's cost has a figure of its own).
inline const QString Table = QStringLiteral("BENCHGK");
inline const QString OrderTag = QStringLiteral("sif_kon");

// The baseline: the C API with nothing in between, every statement prepared once.
class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        // The engine's pragmas, so both write the same way.
        exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(std::string(sql) + ": " + msg);
        }
    }
    sqlite3_stmt* prepare(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(m_db));
        return st;
    }
    std::int64_t scalar(const QString& sql)
    {
        sqlite3_stmt* st = prepare(sql);
        const std::int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

struct StmtGuard {
    sqlite3_stmt* st;
    ~StmtGuard() { sqlite3_finalize(st); }
};

inline void stepDone(sqlite3* db, sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(db));
    sqlite3_reset(st);
}

inline QString columnList()
{
    QStringList cols{QStringLiteral("\"_recno\"")};
    for (const FieldDef& f : postingLinesDef().fields)
        cols << quoteIdent(f.name);
    return cols.join(u", ");
}

// The query the engine's next/previous/seek issue, written out once by hand.
inline QString keysetSql(bool forward, bool withRecno)
{
    const QString op = forward ? (withRecno ? QStringLiteral(">") : QStringLiteral(">="))
                               : (withRecno ? QStringLiteral("<") : QStringLiteral("<="));
    const QString dir = forward ? QString() : QStringLiteral(" DESC");
    const QString cond = withRecno ? QStringLiteral("(\"sif_kon\", \"_recno\") %1 (?, ?)").arg(op)
                                   : QStringLiteral("(\"sif_kon\") %1 (?)").arg(op);
    return QStringLiteral("SELECT %1 FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0 AND %2 ORDER BY \"sif_kon\"%3, "
                          "\"_recno\"%3 LIMIT 1")
        .arg(columnList(), cond, dir);
}

// SQLite 3.40 seeks `(sif_kon, _recno) > (?, ?)` on sif_kon alone and then walks every
// earlier row of the same account, so one step costs as many index entries as the account
// has lines before the position. Asking for the same key first (an equality plus a range on
// the rowid, which the index answers directly) and for the following keys only when that
// finds nothing keeps a step at two B-tree descents whatever the account's size.
inline QString sameKeySql(bool forward)
{
    return QStringLiteral("SELECT %1 FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0 AND \"sif_kon\" = ? AND "
                          "\"_recno\" %2 ? ORDER BY \"_recno\"%3 LIMIT 1")
        .arg(columnList(), forward ? QStringLiteral(">") : QStringLiteral("<"),
             forward ? QString() : QStringLiteral(" DESC"));
}

inline QString otherKeySql(bool forward)
{
    const QString dir = forward ? QString() : QStringLiteral(" DESC");
    return QStringLiteral("SELECT %1 FROM \"main\".\"BENCHGK\" WHERE \"_del\" = 0 AND \"sif_kon\" %2 ? ORDER BY "
                          "\"sif_kon\"%3, \"_recno\"%3 LIMIT 1")
        .arg(columnList(), forward ? QStringLiteral(">") : QStringLiteral("<"), dir);
}

// Reads every column the way a C program would: integers, and text touched in place.
inline std::uint64_t touchRow(sqlite3_stmt* st)
{
    std::uint64_t sum = 0;
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
            sum += static_cast<std::uint64_t>(sqlite3_column_int64(st, c));
        } else {
            const unsigned char* p = sqlite3_column_text(st, c);
            const int len = sqlite3_column_bytes(st, c);
            sum += static_cast<std::uint64_t>(len) + (p && len ? p[0] : 0);
        }
    }
    return sum;
}

enum class KeysetForm {
    RowValue, // the engine's query
    Split,    // same key by rowid range, then the next key
};

// A position in sif_kon order kept by the raw walker: the key bytes and the record number.
class RawWalker {
public:
    explicit RawWalker(RawDb& db, KeysetForm form = KeysetForm::RowValue)
        : m_db(db), m_form(form), m_next{db.prepare(keysetSql(true, true))},
          m_prev{db.prepare(keysetSql(false, true))}, m_seek{db.prepare(keysetSql(true, false))},
          m_sameNext{db.prepare(sameKeySql(true))}, m_samePrev{db.prepare(sameKeySql(false))},
          m_otherNext{db.prepare(otherKeySql(true))}, m_otherPrev{db.prepare(otherKeySql(false))}
    {
    }
    // Nearest row at or after the key; true on an exact match.
    bool seek(const QByteArray& paddedKey)
    {
        sqlite3_reset(m_seek.st);
        sqlite3_bind_text(m_seek.st, 1, paddedKey.constData(), static_cast<int>(paddedKey.size()), SQLITE_STATIC);
        if (!land(m_seek.st))
            return false;
        return m_key == paddedKey;
    }
    bool next() { return m_form == KeysetForm::RowValue ? move(m_next.st) : split(m_sameNext.st, m_otherNext.st); }
    bool previous()
    {
        return m_form == KeysetForm::RowValue ? move(m_prev.st) : split(m_samePrev.st, m_otherPrev.st);
    }
    std::int64_t recno() const { return m_recno; }

private:
    bool move(sqlite3_stmt* st)
    {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, m_key.constData(), static_cast<int>(m_key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, m_recno);
        return land(st);
    }
    bool split(sqlite3_stmt* same, sqlite3_stmt* other)
    {
        if (move(same))
            return true;
        sqlite3_reset(other);
        sqlite3_bind_text(other, 1, m_key.constData(), static_cast<int>(m_key.size()), SQLITE_TRANSIENT);
        return land(other);
    }
    bool land(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                throw std::runtime_error(std::string("step failed: ") + sqlite3_errmsg(m_db.handle()));
            return false;
        }
        m_checksum += touchRow(st);
        m_recno = sqlite3_column_int64(st, 0);
        m_key = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4));
        return true;
    }

    RawDb& m_db;
    KeysetForm m_form;
    StmtGuard m_next, m_prev, m_seek, m_sameNext, m_samePrev, m_otherNext, m_otherPrev;
    QByteArray m_key;
    std::int64_t m_recno = 0;
    std::uint64_t m_checksum = 0;
};

} // namespace gk::bench
