/*
 * Walks the rows of one table in the order of a chosen tag, merging rows stored in the database
 * with rows still held in the buffer m_pending. A position is a tuple of order key values and a
 * record number. For a move, moveTo() takes the nearest row from storedAfter() and from
 * pendingAfter(), and land() makes the nearer one current and then has the child cursors read
 * again. SQL texts are prepared once per slot and must be dropped when the order, the relation or
 * the filter text changes. With row buffering, a move stores the buffer first and throws if that
 * fails.
 */
#include "engine/Cursor.h"

#include "engine/Error.h"
#include "engine/NameKeys.h"
#include "engine/SortKey.h"
#include "engine/Workspace.h"

#include <algorithm>

namespace gk::engine {

namespace {

// Rows appended into a buffer sort after every stored row with the same key, in the order
// they were appended: their position number is past any real record number.
constexpr std::int64_t PendingBase = std::int64_t(1) << 62;

// Gives a negative, zero or positive result. Merging and key checks rest on it, so it must agree
// with the ORDER BY of the stored rows. By UTF-8 bytes "Z" (5A) comes before "a" (61), and "Č" (C4
// 8C) comes after "z" (7A); false comes before true.
int compareValues(const FieldDef& f, const Value& a, const Value& b)
{
    switch (f.type) {
    case FieldType::Numeric: {
        const auto c = a.toDecimal() <=> b.toDecimal();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case FieldType::Logical:
        return int(a.toBool()) - int(b.toBool());
    default: {
        // SQLite compares text as UTF-8 bytes; so must the merge of buffered rows.
        const int c = a.toText().toUtf8().compare(b.toText().toUtf8());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

void bindKey(Statement& st, int index, const FieldDef& f, const Value& v)
{
    if (f.type == FieldType::Char || f.type == FieldType::Memo)
        st.bindText(index, v.toText()); // as given: a prefix seek binds unpadded text
    else
        st.bind(index, f, v);
}

} // namespace

// The definition is loaded first, because the lock takes the table's name from it and the by-name
// fields are looked up in it. The lock is taken before any row is read, and by-name keys are
// repaired before first() places the cursor.
Cursor::Cursor(Workspace& workspace, const QString& alias, const QString& table, Use use)
    : m_workspace(&workspace), m_alias(alias)
{
    m_def = conn().tableDef(alias, table);
    for (const QString& f : m_def.byNameFields())
        m_keyedFields << m_def.fieldIndex(f);
    m_lock = std::make_unique<TableLock>(conn().storage(), conn().pathOf(alias), m_def.name, use, workspace.name());
    m_workspace->registerCursor(this);
    if (!m_keyedFields.isEmpty())
        namekeys::repair(workspace, alias, m_def); // rows that other programs wrote
    first();
}

Cursor::~Cursor()
{
    if (m_parent)
        m_parent->m_children.removeAll(this);
    // A child keeps its relation but loses its parent, so bindBase() binds NULL for each pair and
    // its stored reads find no rows.
    for (Cursor* child : m_children)
        child->m_parent = nullptr;
    if (m_workspace)
        m_workspace->unregisterCursor(this);
}

// After detachFromWorkspace() the pointer is null. Whatever reaches the database through conn()
// then fails with an EngineError instead of following that pointer.
Workspace& Cursor::workspace() const
{
    if (!m_workspace)
        throw EngineError(QStringLiteral("Delovni prostor tabele %1 je zaprt.").arg(m_def.name));
    return *m_workspace;
}

Connection& Cursor::conn() const
{
    return workspace().connection();
}

void Cursor::detachFromWorkspace()
{
    m_workspace = nullptr;
}

// ---------------------------------------------------------------- query building

QString Cursor::qualifiedTable() const
{
    return conn().qualified(m_alias, m_def.name);
}

// The order of columns is a contract with collectOne(): the record number is column 0 and field i
// is column i + 1.
QString Cursor::selectList() const
{
    QStringList cols{QStringLiteral("\"_recno\"")};
    for (const FieldDef& f : m_def.fields)
        cols << quoteIdent(f.name);
    return cols.join(u", ");
}

// The record number closes the list, so rows with equal keys still have one fixed sequence and
// next() neither repeats nor skips any of them. Without a tag it is the only column. A by-name
// component is ordered by its sort key column, not by the field itself.
QStringList Cursor::orderFields() const
{
    QStringList cols;
    for (int k = 0; k < m_orderIndexes.size(); ++k) {
        const QString& name = m_def.fields[m_orderIndexes[k]].name;
        cols << quoteIdent(m_orderByName[k] ? sortKeyColumn(name) : name);
    }
    cols << QStringLiteral("\"_recno\"");
    return cols;
}

// The placeholders stand in a fixed order, those of the filter first and then one for each
// relation pair. bindBase() must bind in the same order.
QString Cursor::baseWhere() const
{
    QString w = QStringLiteral("\"_del\" = 0");
    if (!m_filter.isEmpty())
        w += QStringLiteral(" AND (") + m_filter.sql + u')';
    // A parent without a row binds NULL, which equals nothing: the child then has no rows.
    for (const auto& [child, parent] : m_relation) {
        Q_UNUSED(parent);
        w += QStringLiteral(" AND ") + quoteIdent(m_def.fields[child].name) + QStringLiteral(" = ?");
    }
    return w;
}

// Returns the next free index for the placeholders a caller adds after baseWhere(). With two
// filter parameters and one relation pair it binds 1 to 3 and returns 4.
int Cursor::bindBase(Statement& st) const
{
    int i = 1;
    for (const Value& p : m_filter.params)
        st.bindAny(i++, p);
    for (const auto& [child, parent] : m_relation) {
        if (m_parent && m_parent->hasRow())
            st.bind(i++, m_def.fields[child], m_parent->m_values[parent]);
        else
            st.bindNull(i++);
    }
    return i;
}

// Without a tag the record number alone places a row, so an edit cannot move it.
bool Cursor::movedInOrder(const PendingRow& row) const
{
    // A stored row whose order key changed in the buffer is no longer where the index has it:
    // it is walked from the buffer, in its new place, like an appended row.
    return !row.isNew() && !row.deleted && !m_orderIndexes.isEmpty() && keysOf(row.current) != keysOf(row.original);
}

// The numbers are written into the SQL text, so a prepared statement keeps the list as it was when
// built, for example (7,12). When a row enters or leaves this set, dropStatements() must run
// before the next read.
QString Cursor::excludedRecnos(bool modifiedToo) const
{
    QStringList list;
    for (const auto& [recno, row] : m_pending)
        if (!row.isNew() && (row.deleted || modifiedToo || movedInOrder(row)))
            list << QString::number(recno); // our own integers, never outside text
    if (list.isEmpty())
        return {};
    return QStringLiteral(" AND \"_recno\" NOT IN (") + list.join(u',') + u')';
}

// `sql` is called only when the slot is empty, so the slot number must tell apart everything the
// text depends on besides the state that dropStatements() covers. Users of a slot share one
// statement: finish with it before asking for the slot again, and do not keep the reference across
// a drop.
Statement& Cursor::statement(std::uint32_t slotId, const std::function<QString()>& sql)
{
    if (m_statementGeneration != conn().structureGeneration()) {
        m_statements.clear();
        ++m_drops;
        m_statementGeneration = conn().structureGeneration();
    }
    auto it = m_statements.find(slotId);
    if (it == m_statements.end())
        it = m_statements.emplace(slotId, std::make_unique<Statement>(conn(), sql())).first;
    it->second->reset();
    return *it->second;
}

void Cursor::dropStatements()
{
    m_statements.clear();
    ++m_drops;
}

// The excluded numbers are literals and take no placeholder, so what callers append is still bound
// from the index that bindBase() returns.
QString Cursor::selectWhere() const
{
    return QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + qualifiedTable()
           + QStringLiteral(" WHERE ") + baseWhere() + excludedRecnos(false);
}

QString Cursor::selectByRecno() const
{
    // Not through selectWhere(): a row whose deletion waits in the buffer is still the row the
    // cursor stands on until it moves (going to it is refused before this runs).
    return QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + qualifiedTable()
           + QStringLiteral(" WHERE ") + baseWhere() + QStringLiteral(" AND \"_recno\" = ?");
}

// The read is held before the first step, so that steps in a row share one transaction. bindMore
// gets the first index after the filter and relation parameters.
void Cursor::bindRead(Statement& st, const std::function<int(Statement&, int)>& bindMore)
{
    conn().holdRead();
    const int next = bindBase(st);
    if (bindMore)
        bindMore(st, next);
}

std::optional<Cursor::Candidate> Cursor::fetchOne(Statement& st, const std::function<int(Statement&, int)>& bindMore)
{
    bindRead(st, bindMore);
    return collectOne(st);
}

// Takes one row and resets the statement once its columns are copied. If the row has an entry in
// the buffer, the buffered values replace the stored ones, so an edited row that kept its place is
// found by the database but shows its edits.
std::optional<Cursor::Candidate> Cursor::collectOne(Statement& st)
{
    if (!st.step())
        return std::nullopt;
    Candidate c;
    c.recno = st.columnInt(0);
    c.values.reserve(m_def.fields.size());
    for (int i = 0; i < m_def.fields.size(); ++i)
        c.values << st.column(i + 1, m_def.fields[i]);
    st.reset();
    if (auto it = m_pending.find(c.recno); it != m_pending.end())
        c.values = it->second.current;
    return c;
}

// Finds the nearest stored row from a position. Null keys mean the very end of the set in that
// direction; recno 0 means the position is the key alone, without a record number.
std::optional<Cursor::Candidate> Cursor::storedAfter(Direction dir, const QList<Value>* keys, std::int64_t recno,
                                                     bool inclusive)
{
    const bool fwd = dir == Direction::Forward;
    const QStringList cols = orderFields();
    const QString dirWord = fwd ? QString() : QStringLiteral(" DESC");
    // Going backward, DESC has to follow every column, the record number included. With only the
    // last one reversed, the walk would not be the mirror of the forward one.
    const QString orderBy =
        QStringLiteral(" ORDER BY ") + cols.join(dirWord + QStringLiteral(", ")) + dirWord + QStringLiteral(" LIMIT 1");
    if (!keys) {
        Statement& st = statement(slot(Purpose::End, fwd), [&] { return selectWhere() + orderBy; });
        return fetchOne(st, {});
    }
    // The position is a tuple: the sought fields and, for a full position, the record number.
    // "Tuple after position" is asked as a few queries, each an equality on a leading part
    // of the tuple and a range on the next component, because SQLite answers a row-value
    // range with its first column only and would walk every row of an equal first key.
    const int fieldCount = static_cast<int>(std::min(keys->size(), m_orderIndexes.size()));
    const int components = fieldCount + (recno ? 1 : 0);
    const auto column = [&](int c) { return c < fieldCount ? cols[c] : QStringLiteral("\"_recno\""); };
    const auto bindComponent = [&](Statement& st, int index, int c) {
        if (c < fieldCount)
            bindKey(st, index, m_def.fields[m_orderIndexes[c]], (*keys)[c]);
        else
            st.bindInt(index, sortRecno(recno));
    };
    if (components > 0 && conn().driver().rangesOverRowValues()) {
        std::vector<Candidate> rows = storedRowValueRange(dir, *keys, recno, inclusive, 1);
        return rows.empty() ? std::nullopt : std::optional<Candidate>(std::move(rows.front()));
    }
    // Part components+1 is "every component equal" (only when the position itself counts);
    // part p <= components is "the first p-1 equal, component p beyond".
    for (int part = inclusive ? components + 1 : components; part >= 1; --part) {
        // Packs what shapes the text into one number: bit 0 the direction, bit 1 whether a record
        // number counts, bits 2 to 7 the components, from bit 8 the part. Forward with a record
        // number, 3 components and part 2 gives 1 + 2 + 12 + 512 = 527. `inclusive` needs no bit,
        // as it only adds one more part.
        const std::uint32_t detail = std::uint32_t(fwd) | std::uint32_t(recno ? 2 : 0)
                                     | std::uint32_t(components) << 2 | std::uint32_t(part) << 8;
        Statement& st = statement(slot(Purpose::After, detail), [&] {
            QString sql = selectWhere();
            // With two order fields, record number 7, going forward and not inclusive, part 3 asks
            // for both fields equal and "_recno" > 7, part 2 for the first equal and the second
            // greater, part 1 for the first greater.
            const int equal = std::min(part - 1, components);
            for (int c = 0; c < equal; ++c)
                sql += QStringLiteral(" AND ") + column(c) + QStringLiteral(" = ?");
            if (part <= components)
                sql += QStringLiteral(" AND ") + column(part - 1) + (fwd ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            return sql + orderBy;
        });
        // Repeats the loop that built the text, so each value meets its own placeholder.
        std::optional<Candidate> found = fetchOne(st, [&](Statement& s, int i) {
            const int equal = std::min(part - 1, components);
            for (int c = 0; c < equal; ++c)
                bindComponent(s, i++, c);
            if (part <= components)
                bindComponent(s, i++, part - 1);
            return i;
        });
        // Rows of a higher part share more of the position and so lie nearer to it. The first hit
        // is the answer, and the remaining parts need not be asked.
        if (found)
            return found;
    }
    return std::nullopt;
}

// Rows that exist only in the buffer have negative numbers. One with order 3 sorts as PendingBase
// + 3, so a stored query going forward from it finds no more rows of the same key, while one going
// backward finds them all. A number no longer in the buffer falls back on its magnitude: -5 gives
// PendingBase + 5.
std::int64_t Cursor::sortRecno(std::int64_t recno) const
{
    if (recno >= 0)
        return recno;
    auto it = m_pending.find(recno);
    return PendingBase + (it != m_pending.end() ? it->second.order : -recno);
}

QList<Value> Cursor::keysOf(const QList<Value>& values) const
{
    QList<Value> keys;
    for (int k = 0; k < m_orderIndexes.size(); ++k)
        keys << orderKey(k, values[m_orderIndexes[k]]);
    return keys;
}

// Must yield what the column named in orderFields() holds: the sort key for a by-name component,
// the field's value otherwise.
Value Cursor::orderKey(int component, const Value& fieldValue) const
{
    return m_orderByName[component] ? Value(sortKey(fieldValue.toText())) : fieldValue;
}

// Compares only as many components as the shorter key has, so a one-value key on a two-field tag
// equals every row with that first value. A zero record number on either side leaves the numbers
// out, which lets a seek treat all rows of a key as one position.
int Cursor::compareKeys(const QList<Value>& a, std::int64_t ra, const QList<Value>& b, std::int64_t rb) const
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype k = 0; k < n; ++k)
        if (int c = compareValues(m_def.fields[m_orderIndexes[k]], a[k], b[k]))
            return c;
    if (ra == 0 || rb == 0)
        return 0;
    const std::int64_t sa = sortRecno(ra), sb = sortRecno(rb);
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

// Applies to a buffered row the conditions that baseWhere() puts on stored ones: not deleted,
// matching the parent, passing the filter. The parent's value is first normalised to the child's
// field, since the two fields may differ in type or width.
bool Cursor::pendingVisible(const PendingRow& row) const
{
    if (row.deleted)
        return false;
    if (m_parent) {
        if (!m_parent->hasRow())
            return false;
        for (const auto& [child, parent] : m_relation)
            if (compareValues(m_def.fields[child], row.current[child],
                              normalize(m_def.fields[child], m_parent->m_values[parent])) != 0)
                return false;
    }
    if (m_filter.isEmpty())
        return true;
    // The filter is SQL: let SQLite judge the buffered row exactly as it judges stored ones.
    QStringList cols{QStringLiteral("\"_recno\""), QStringLiteral("\"_del\"")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("0")};
    for (const FieldDef& f : m_def.fields) {
        cols << quoteIdent(f.name);
        marks << QStringLiteral("?");
    }
    // Builds a one-row table with the real column names, so the filter text runs unchanged. For
    // fields A and B it reads WITH t("_recno", "_del", "A", "B") AS (VALUES(?, 0, ?, ?)), and the
    // filter's parameters are bound last. All three texts go into one arg() call, so a "%1" inside
    // the filter is not taken for a place to fill.
    const QString sql = QStringLiteral("WITH t(%1) AS (VALUES(%2)) SELECT 1 FROM t WHERE (%3)")
                            .arg(cols.join(u", "), marks.join(u", "), m_filter.sql);
    Statement& st = conn().cached(sql);
    int i = 1;
    st.bindInt(i++, row.recno);
    for (int f = 0; f < m_def.fields.size(); ++f)
        st.bind(i++, m_def.fields[f], row.current[f]);
    for (const Value& p : m_filter.params)
        st.bindAny(i++, p);
    const bool visible = st.step();
    st.reset();
    return visible;
}

// Scans the buffer for the nearest visible row that is new or has moved in the order. Other edited
// rows are left to storedAfter(), which finds them in their stored place. Going backward the sign
// of each comparison is turned, so the same tests serve both directions.
std::optional<Cursor::Candidate> Cursor::pendingAfter(Direction dir, const QList<Value>* keys, std::int64_t recno,
                                                      bool inclusive) const
{
    std::optional<Candidate> best;
    QList<Value> bestKeys;
    for (const auto& [r, row] : m_pending) {
        if (!(row.isNew() || movedInOrder(row)) || !pendingVisible(row))
            continue;
        const QList<Value> k = keysOf(row.current);
        if (keys) {
            int c = compareKeys(k, r, *keys, recno);
            if (dir == Direction::Backward)
                c = -c;
            if (c < 0 || (c == 0 && !inclusive))
                continue;
        }
        if (best) {
            int c = compareKeys(k, r, bestKeys, best->recno);
            if (dir == Direction::Backward)
                c = -c;
            if (c >= 0)
                continue;
        }
        best = Candidate{r, row.current};
        bestKeys = k;
    }
    return best;
}

// ---------------------------------------------------------------- navigation

bool Cursor::moveTo(Direction dir, const QList<Value>* keys, std::int64_t recno, bool inclusive)
{
    // first() and next() step on through rows read ahead, where the storage wants it.
    if (dir == Direction::Forward && (keys ? !inclusive && recno != 0 : inclusive) && readsAhead())
        return moveAhead(keys, recno);
    // Key alone and not inclusive is the forward seekBeyond(). Backward moves and inclusive seeks
    // go on to the merge below.
    if (dir == Direction::Forward && keys && !inclusive && recno == 0 && readsAhead())
        return seekAheadPast(*keys);
    std::optional<Candidate> stored = storedAfter(dir, keys, recno, inclusive);
    std::optional<Candidate> fresh;
    if (!m_pending.empty())
        fresh = pendingAfter(dir, keys, recno, inclusive);
    std::optional<Candidate> chosen = stored;
    if (fresh) {
        if (!stored) {
            chosen = fresh;
        } else {
            // Both sides have a row, and the one nearer in the direction of travel wins. A moved
            // row competes only from the buffer, because selectWhere() leaves it out of the stored
            // side.
            int c = compareKeys(keysOf(fresh->values), fresh->recno, keysOf(stored->values), stored->recno);
            if (dir == Direction::Backward)
                c = -c;
            if (c < 0)
                chosen = fresh;
        }
    }
    land(chosen, dir);
    return chosen.has_value();
}

// A missing row clears the values, sets the record number to 0 and raises the flag of the end that
// was passed. The children come last, because their reads bind this cursor's new values.
void Cursor::land(const std::optional<Candidate>& c, Direction dir)
{
    if (c) {
        m_recno = c->recno;
        m_values = c->values;
        m_eof = m_bof = false;
    } else {
        m_recno = 0;
        m_values.clear();
        m_eof = dir == Direction::Forward;
        m_bof = dir == Direction::Backward;
    }
    notifyChildren();
}

void Cursor::notifyChildren()
{
    if (!m_children.isEmpty())
        readTogether(m_children, {});
}

// A failed store throws before the move begins, so the cursor does not leave the row. next() and
// previous() take their key and record number after this call, from the state that store() leaves.
void Cursor::autoStoreBeforeMove()
{
    if (m_buffering != Buffering::Row || m_pending.empty())
        return;
    const StoreResult r = store();
    if (!r.ok())
        throw EngineError(r.message);
}

bool Cursor::first()
{
    autoStoreBeforeMove();
    const bool found = moveTo(Direction::Forward, nullptr, 0, true);
    if (!found)
        m_bof = true; // an empty set is at both ends
    return found;
}

bool Cursor::last()
{
    autoStoreBeforeMove();
    const bool found = moveTo(Direction::Backward, nullptr, 0, true);
    if (!found)
        m_eof = true;
    return found;
}

// The end is tested first: an empty set has both flags up and returns false without a query. From
// before the first row, next() gives the first row.
bool Cursor::next()
{
    if (m_eof)
        return false;
    if (m_bof)
        return first();
    autoStoreBeforeMove();
    const QList<Value> keys = keysOf(m_values);
    return moveTo(Direction::Forward, &keys, m_recno, false);
}

bool Cursor::previous()
{
    if (m_bof)
        return false;
    if (m_eof)
        return last();
    autoStoreBeforeMove();
    const QList<Value> keys = keysOf(m_values);
    return moveTo(Direction::Backward, &keys, m_recno, false);
}

// Negative numbers are looked up in the buffer only. A stored row whose deletion is waiting is
// refused here, since selectByRecno() would still find it. The filter and the relation apply too,
// so a row outside them is not reached.
bool Cursor::gotoRecord(std::int64_t recno)
{
    autoStoreBeforeMove();
    if (recno < 0) {
        auto it = m_pending.find(recno);
        if (it == m_pending.end() || !pendingVisible(it->second))
            return false;
        land(Candidate{recno, it->second.current}, Direction::Forward);
        return true;
    }
    if (auto it = m_pending.find(recno); it != m_pending.end() && it->second.deleted)
        return false;
    Statement& st = statement(slot(Purpose::Goto), [this] { return selectByRecno(); });
    std::optional<Candidate> c = fetchOne(st, [recno](Statement& s, int i) {
        s.bindInt(i++, recno);
        return i;
    });
    if (!c)
        return false; // the position stays where it was
    land(c, Direction::Forward);
    return true;
}

// Lands on the first row at or after the key and returns true only if that row matches. With keys
// 10 and 30, seeking 20 returns false and leaves the cursor on 30; seeking 40 leaves it at the
// end. A key shorter than the tag is allowed.
bool Cursor::seek(const QList<Value>& key)
{
    if (m_orderIndexes.isEmpty())
        throw EngineError(QStringLiteral("Tabela %1 nima izbranega indeksa za iskanje.").arg(m_def.name));
    if (key.size() > m_orderIndexes.size())
        throw EngineError(QStringLiteral("Ključ iskanja je daljši od indeksa %1.").arg(m_order));
    autoStoreBeforeMove();
    QList<Value> normalized, keys;
    for (int k = 0; k < key.size(); ++k) {
        normalized << normalize(m_def.fields[m_orderIndexes[k]], key[k]);
        keys << orderKey(k, normalized.constLast());
    }
    if (!moveTo(Direction::Forward, &keys, 0, true))
        return false;
    // A by-name tag positions by sort key, but the match is judged on the field's own value.
    for (int k = 0; k < normalized.size(); ++k)
        if (compareValues(m_def.fields[m_orderIndexes[k]], m_values[m_orderIndexes[k]], normalized[k]) != 0)
            return false;
    return true;
}

// With keys 1, 2, 2, 3, going beyond 2 lands on 3 forward and on 1 backward.
bool Cursor::seekBeyond(const QList<Value>& key, Direction dir)
{
    if (m_orderIndexes.isEmpty())
        throw EngineError(QStringLiteral("Tabela %1 nima izbranega indeksa za iskanje.").arg(m_def.name));
    if (key.size() > m_orderIndexes.size())
        throw EngineError(QStringLiteral("Ključ iskanja je daljši od indeksa %1.").arg(m_order));
    autoStoreBeforeMove();
    QList<Value> keys;
    for (int k = 0; k < key.size(); ++k)
        keys << orderKey(k, normalize(m_def.fields[m_orderIndexes[k]], key[k]));
    // Without a record number the position is the key alone: every row equal to it is passed.
    return moveTo(dir, &keys, 0, false);
}

bool Cursor::seekPast(const QList<Value>& key)
{
    return seekBeyond(key, Direction::Forward);
}

bool Cursor::seekBefore(const QList<Value>& key)
{
    return seekBeyond(key, Direction::Backward);
}

// Text that begins with the prefix sorts at or after it, with nothing else in between, so checking
// the one row landed on is enough. Only the tag's first field takes part. On false the cursor has
// still moved, to the next row or to the end.
bool Cursor::seekPrefix(const QString& prefix)
{
    if (m_orderIndexes.isEmpty())
        throw EngineError(QStringLiteral("Tabela %1 nima izbranega indeksa za iskanje.").arg(m_def.name));
    autoStoreBeforeMove();
    // By name, the letters decide (a key of the letters alone sorts before every text that
    // begins with them); case and foreign accents do not.
    const bool byName = m_orderByName[0];
    if (byName)
        namekeys::repair(workspace(), m_alias, m_def); // rows another program added meanwhile
    const QString sought = byName ? sortKeyPrefix(prefix) : prefix;
    const QList<Value> key{Value(sought)};
    if (!moveTo(Direction::Forward, &key, 0, true))
        return false;
    const QString found = m_values[m_orderIndexes[0]].toText();
    return (byName ? sortKey(found) : found).startsWith(sought);
}

void Cursor::refresh()
{
    if (!hasRow())
        return;
    if (m_recno > 0) {
        refreshFrom(currentRowRead());
        return;
    }
    auto it = m_pending.find(m_recno);
    if (it != m_pending.end() && !it->second.deleted)
        m_values = it->second.current;
    else
        restPastGoneRow();
}

// Binds the read without stepping it; refreshFrom() steps it. gotoRecord() uses the same slot, so
// it must not run between the two.
Statement& Cursor::currentRowRead()
{
    Statement& st = statement(slot(Purpose::Goto), [this] { return selectByRecno(); });
    const std::int64_t recno = m_recno;
    bindRead(st, [recno](Statement& s, int i) {
        s.bindInt(i++, recno);
        return i;
    });
    return st;
}

// If the row is still there only its values change; the position stays and the children are not
// read again.
void Cursor::refreshFrom(Statement& currentRow)
{
    if (auto c = collectOne(currentRow))
        m_values = c->values;
    else
        restPastGoneRow();
}

// A position is a key and a number, not a link to a row, so the last known values still tell where
// to go on. If nothing follows, the cursor is at the end.
void Cursor::restPastGoneRow()
{
    // Rolled back, or marked deleted elsewhere: the cursor rests on the next row.
    const QList<Value> keys = keysOf(m_values);
    moveTo(Direction::Forward, &keys, m_recno, false);
}

// ---------------------------------------------------------------- order, filter, relation

void Cursor::setOrder(const QString& tag)
{
    if (tag.isEmpty()) {
        m_order.clear();
        m_orderIndexes.clear();
        m_orderByName.clear();
    } else {
        const TagDef* t = m_def.tag(tag);
        // An unknown tag throws before any member changes, so the former order stays in force.
        if (!t)
            throw EngineError(QStringLiteral("Indeks %1 ne obstaja v tabeli %2.").arg(tag, m_def.name));
        QList<int> indexes;
        QList<bool> byName;
        for (const QString& f : t->fields) {
            indexes << m_def.fieldIndex(f);
            byName << t->isByName(f);
        }
        m_order = t->name;
        m_orderIndexes = indexes;
        m_orderByName = byName;
        if (!t->byName.isEmpty())
            namekeys::repair(workspace(), m_alias, m_def);
    }
    // The prepared texts carry the old ORDER BY and must go before first() reads.
    dropStatements();
    first();
}

void Cursor::setFilter(const Condition& condition)
{
    // The same condition on other values keeps the statements; what was read ahead is past.
    if (condition.sql == m_filter.sql)
        m_ahead.valid = false;
    else
        dropStatements();
    // When only the parameters differ, say 5 becoming 6 for the same text, the next read binds the
    // new value through bindBase() to the statement already prepared.
    m_filter = condition;
    first();
}

// Field names are resolved once into pairs of indexes, child first, which baseWhere() and
// bindBase() walk. A null parent dissolves the relation. Joining the parent's m_children is what
// makes its moves reread this cursor.
void Cursor::setRelation(Cursor* parent, const QList<QPair<QString, QString>>& childToParent)
{
    if (m_parent)
        m_parent->m_children.removeAll(this);
    m_parent = parent;
    m_relation.clear();
    if (parent) {
        for (const auto& [child, par] : childToParent) {
            const int ci = m_def.fieldIndex(child);
            const int pi = parent->m_def.fieldIndex(par);
            if (ci < 0 || pi < 0)
                throw EngineError(QStringLiteral("Povezava %1 -> %2 ne obstaja.").arg(child, par));
            m_relation << qMakePair(ci, pi);
        }
        parent->m_children << this;
    }
    dropStatements();
    first();
}

// ---------------------------------------------------------------- reading

Value Cursor::value(const QString& field) const
{
    const int i = m_def.fieldIndex(field);
    if (i < 0)
        throw EngineError(QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(field, m_def.name));
    return value(i);
}

Value Cursor::value(int index) const
{
    if (!hasRow())
        return blankValue(m_def.fields[index]); // at an end every field reads blank
    return m_values[index];
}

// Gives the value from before the buffered edits. A row without edits, or one that exists only in
// the buffer, has no earlier state and gives its current value.
Value Cursor::originalValue(const QString& field) const
{
    const int i = m_def.fieldIndex(field);
    if (auto it = m_pending.find(m_recno); it != m_pending.end() && !it->second.isNew())
        return it->second.original[i];
    return value(i);
}

void Cursor::requireRow(const char* operation) const
{
    if (!hasRow())
        throw EngineError(QStringLiteral("Tabela %1 nima trenutnega zapisa (%2).")
                              .arg(m_def.name, QString::fromLatin1(operation)));
}

} // namespace gk::engine
