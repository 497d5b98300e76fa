#pragma once

#include "engine/Connection.h"
#include "engine/Field.h"
#include "engine/TableLock.h"
#include "engine/Value.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <vector>

namespace gk::engine {

class Workspace;

// A trusted SQL condition with `?` placeholders and the values bound to them. Built by code
// (the bound builder of the report dialogs, the forms), never from text a user typed.
struct Condition {
    QString sql;
    QList<Value> params; // numbers bind as their units at their own scale: pass field scale

    bool isEmpty() const { return sql.trimmed().isEmpty(); }
};

enum class Buffering { None, Row, Table };

struct StoreResult {
    enum Status { Ok, Conflict, DuplicateKey };
    Status status = Ok;
    std::int64_t recno = 0; // the row that failed
    QString message;
    bool ok() const { return status == Ok; }
};

// A buffered change to one row. Stored rows keep their record number; rows appended into
// the buffer get negative numbers until they are stored.
struct PendingRow {
    std::int64_t recno = 0;
    std::int64_t order = 0; // creation order of appended rows
    QList<Value> original;
    QList<Value> current;
    bool deleted = false;
    bool isNew() const { return recno < 0; }
};

struct CursorSnapshot {
    std::map<std::int64_t, PendingRow> pending;
    std::int64_t nextNew = 0;
    std::int64_t recno = 0;
    QList<Value> values;
    bool eof = true;
    bool bof = true;
};

// An open table in a workspace, positioned on one row, in a tag order, optionally filtered
// or tied to a parent cursor's row. Every move is one indexed query; nothing loads a table.
// Rows marked deleted are invisible to every read, count and sum.
class Cursor {
public:
    Cursor(Workspace& workspace, const QString& alias, const QString& table, Use use = Use::Shared);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const TableDef& def() const { return m_def; }
    const QString& alias() const { return m_alias; }
    const QString& table() const { return m_def.name; }
    Workspace& workspace() const;
    Use use() const { return m_lock->use(); }

    // ---- order, filter, relation (each re-positions on the first row)
    void setOrder(const QString& tag); // empty: record-number order
    const QString& order() const { return m_order; }
    void setFilter(const Condition& condition);
    // Ties this cursor to a parent's current row: only rows whose child fields equal the
    // parent's fields are visible, and every move of the parent brings this cursor to its
    // first such row. Order this cursor by a tag that starts with the child fields.
    void setRelation(Cursor* parent, const QList<QPair<QString, QString>>& childToParent);

    // ---- navigation
    bool first();
    bool last();
    bool next();
    bool previous();
    bool gotoRecord(std::int64_t recno);
    // Exact key (codes padded to their width as stored); on no match the cursor rests on the
    // nearest following row, or at the end, and false is returned.
    bool seek(const QList<Value>& key);
    // The first row whose key sorts after `key` (past every row equal to it), or the last that
    // sorts before it: one indexed step over a group however many rows it has. With none the
    // cursor rests at the end (or the beginning) and false is returned.
    bool seekPast(const QList<Value>& key);
    bool seekBefore(const QList<Value>& key);
    // First row whose first order field begins with `prefix`, else the first that sorts after.
    bool seekPrefix(const QString& prefix);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool hasRow() const { return !m_eof && !m_bof; }
    std::int64_t recno() const { return hasRow() ? m_recno : 0; }
    void refresh();
    // first() on each of `toFirst` (a tied one for its parent's row) and refresh() on each of
    // `toRefresh`, with their questions sent to the storage together: on a server one round
    // trip for all rather than one each. Every cursor must be of one connection.
    static void readTogether(const QList<Cursor*>& toFirst, const QList<Cursor*>& toRefresh);

    // ---- reading the current row
    Value value(const QString& field) const;
    Value value(int index) const;
    const QList<Value>& values() const { return m_values; }
    QString text(const QString& field) const { return value(field).toText(); }
    Decimal number(const QString& field) const { return value(field).toDecimal(); }
    QDate date(const QString& field) const { return value(field).toDate(); }
    bool flag(const QString& field) const { return value(field).toBool(); }

    // ---- writing
    void setValue(const QString& field, const Value& value);
    // setValue, with the current rows of `alongside` read again (refresh) together with what
    // the children tied to the field read.
    void setValueRereading(const QString& field, const Value& value, const QList<Cursor*>& alongside);
    void append();
    void appendRow(const QList<Value>& values);
    void deleteRow();
    // Adds to a number field in the database itself (field = field + delta), so that another
    // workstation's additions in between are kept; the current row is read back after.
    void addToField(const QString& field, const Decimal& delta);
    // Names the field that takes the row's record number when the row is written (a running
    // line number): it is then unique however many workstations append at once.
    void setPositionField(const QString& field);

    // ---- buffering
    void setBuffering(Buffering mode);
    Buffering buffering() const { return m_buffering; }
    bool hasPendingChanges() const { return !m_pending.empty(); }
    bool isCurrentModified() const;
    // Writes the buffered changes (row mode: the current row; table mode: all) in one
    // transaction. A row another connection changed since it was read, or a duplicate key,
    // fails the whole store: nothing is written and the buffer stays as it was.
    StoreResult store();
    void revert();
    // The value the current row held when its buffered change began (its stored value).
    Value originalValue(const QString& field) const;

    // ---- aggregates over the visible rows, buffered changes included
    std::int64_t count();
    Decimal sum(const QString& field);
    // The sums of several number fields, in their order, read together.
    QList<Decimal> sums(const QStringList& fields);
    // Rows in storage, marked deleted included (the next stored row's record number - 1).
    std::int64_t recordCount();

    // ---- for the workspace
    std::shared_ptr<CursorSnapshot> snapshot() const;
    void restore(const CursorSnapshot& snap);
    void detachFromWorkspace();

private:
    // Every write starts here: the audit trail is refused, the transaction gets its savepoint.
    void beginWrite();
    enum class Direction { Forward, Backward };
    struct Candidate {
        std::int64_t recno;
        QList<Value> values;
    };

    Connection& conn() const;
    void requireRow(const char* operation) const;
    QString qualifiedTable() const;
    QString selectList() const;
    QStringList orderFields() const;
    QString baseWhere() const;
    int bindBase(Statement& st) const;
    // The cursor's own prepared statements, by purpose; built once, dropped when the order,
    // filter, relation, the buffered deletions or the table's structure change.
    enum class Purpose : std::uint32_t { End = 1, After, Goto, Insert, Update, Delete, Add };
    Statement& statement(std::uint32_t slot, const std::function<QString()>& sql);
    static std::uint32_t slot(Purpose p, std::uint32_t detail = 0) { return std::uint32_t(p) << 24 | detail; }
    void dropStatements();
    QString selectWhere() const;
    QString selectByRecno() const;
    // A read is bound, then its rows collected; in between it may be sent with others'.
    void bindRead(Statement& st, const std::function<int(Statement&, int)>& bindMore);
    std::optional<Candidate> fetchOne(Statement& st, const std::function<int(Statement&, int)>& bindMore);
    std::optional<Candidate> collectOne(Statement& st);
    // `cut`: whether the rows end early at one that cannot be read (without `cut`, it throws).
    std::vector<Candidate> fetchRows(Statement& st, const std::function<int(Statement&, int)>& bindMore, int limit,
                                     bool* cut = nullptr);
    std::vector<Candidate> collectRows(Statement& st, int limit, bool* cut);
    std::vector<Candidate> storedRowValueRange(Direction dir, const QList<Value>& keys, std::int64_t recno,
                                               bool inclusive, int limit, bool* cut = nullptr);
    // The first rows, and the current row again, as reads bound and ready to step.
    Statement& firstRowsRead(int limit);
    Statement& currentRowRead();
    void refreshFrom(Statement& currentRow);
    void restPastGoneRow();
    // Rows read ahead from the first (`after` 0) or past a row; a few at first.
    static constexpr int FirstRun = 16;
    int firstRun() const;
    void keepAhead(std::int64_t after, std::vector<Candidate> rows, int limit, bool cut, std::uint64_t writes);
    bool readsAhead() const;
    bool aheadValid() const;
    bool aheadFrom(std::int64_t recno) const;
    QList<Value> relationKey() const;
    bool moveAhead(const QList<Value>* keys, std::int64_t recno);
    bool seekAheadPast(const QList<Value>& keys);
    bool pastCovers(const QList<Value>& readPast, const QList<Value>& soughtPast) const;
    bool landAhead(std::size_t index);
    std::optional<Candidate> storedAfter(Direction dir, const QList<Value>* keys, std::int64_t recno, bool inclusive);
    std::optional<Candidate> pendingAfter(Direction dir, const QList<Value>* keys, std::int64_t recno, bool inclusive) const;
    bool moveFrom(Direction dir, const QList<Value>* keys, std::int64_t recno, bool inclusive);
    bool moveTo(Direction dir, const QList<Value>* keys, std::int64_t recno, bool inclusive);
    bool seekBeyond(const QList<Value>& key, Direction dir);
    void land(const std::optional<Candidate>& c, Direction dir);
    // The order's key of a row: its order fields, name fields by their sort keys.
    QList<Value> keysOf(const QList<Value>& values) const;
    Value orderKey(int component, const Value& fieldValue) const;
    std::int64_t sortRecno(std::int64_t recno) const;
    int compareKeys(const QList<Value>& a, std::int64_t ra, const QList<Value>& b, std::int64_t rb) const;
    bool pendingVisible(const PendingRow& row) const;
    bool movedInOrder(const PendingRow& row) const;
    void notifyChildren();
    void autoStoreBeforeMove();
    PendingRow& pendingForCurrent();
    StoreResult storeRows(const QList<std::int64_t>& recnos);
    void writeUnbuffered(int fieldIndex, const Value& v);
    std::int64_t insertRow(const QList<Value>& values);
    void insertNew(const QList<std::int64_t>& recnos, QHash<std::int64_t, std::int64_t>& assigned);
    QString excludedRecnos(bool modifiedToo) const;

    Workspace* m_workspace;
    QString m_alias;
    TableDef m_def;
    std::unique_ptr<TableLock> m_lock;
    QString m_order;
    QList<int> m_orderIndexes; // field indexes of the order tag
    QList<bool> m_orderByName; // per order field: ordered by its sort key
    QList<int> m_keyedFields;  // field indexes whose sort keys every write keeps
    Condition m_filter;
    Cursor* m_parent = nullptr;
    QList<QPair<int, int>> m_relation; // child field index -> parent field index
    QList<Cursor*> m_children;

    int m_positionField = -1;
    Buffering m_buffering = Buffering::None;
    std::map<std::int64_t, PendingRow> m_pending;
    std::int64_t m_nextNew = 0;

    std::unordered_map<std::uint32_t, std::unique_ptr<Statement>> m_statements;
    std::uint64_t m_statementGeneration = 0;
    std::uint64_t m_drops = 0; // grows whenever the statements go: what they read is past

    // Rows read in order past a row (`after`, 0 for the first) or a key, while neither the statements,
    // the parent's row nor anything written in the process changed since.
    struct ReadAhead {
        bool valid = false;
        std::int64_t after = 0;
        std::optional<QList<Value>> pastKey; // read past every row of this key (a seek past it)
        std::vector<Candidate> rows;
        bool complete = false; // no row follows the last one
        std::size_t at = 0;    // the current row's index, when it is one of them
        std::uint64_t drops = 0;
        std::uint64_t writes = 0;
        QList<Value> relation; // the parent's fields they were read for
    };
    ReadAhead m_ahead;

    std::int64_t m_recno = 0;
    QList<Value> m_values;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace gk::engine
