// The writing half of Cursor: direct writes, buffers and their store, aggregates and the
// snapshots a workspace transaction takes.
#include "engine/Cursor.h"

#include "engine/AuditTrail.h"
#include "engine/Error.h"
#include "engine/SortKey.h"
#include "engine/Workspace.h"

#include <QHash>
#include <algorithm>

namespace gk::engine {

// ---------------------------------------------------------------- writing

void Cursor::beginWrite()
{
    // Only an exception from refuseChange can stop the write, since it returns nothing that is
    // looked at. It stands first so that a refused change never gets as far as ensureWriting.
    audit::refuseChange(m_alias, m_def.name);
    workspace().ensureWriting();
}

// The first change to a row copies m_values into both lists, and later changes find the same
// entry, so `original` stays as the row was before its first buffered change. storeRows compares
// storage with it, so call this before m_values is altered. The reference holds until the entry is
// erased from the map.
PendingRow& Cursor::pendingForCurrent()
{
    auto it = m_pending.find(m_recno);
    if (it == m_pending.end()) {
        PendingRow row;
        row.recno = m_recno;
        row.original = m_values;
        row.current = m_values;
        it = m_pending.emplace(m_recno, std::move(row)).first;
    }
    return it->second;
}

void Cursor::setValue(const QString& field, const Value& v)
{
    setValueRereading(field, v, {});
}

void Cursor::setValueRereading(const QString& field, const Value& v, const QList<Cursor*>& alongside)
{
    requireRow("zamenjava");
    const int i = m_def.fieldIndex(field);
    if (i < 0)
        throw EngineError(QStringLiteral("Polje %1 ne obstaja v tabeli %2.").arg(field, m_def.name));
    // Normalized once, so that the direct write, the buffer and m_values all hold the same value.
    const Value normalized = normalize(m_def.fields[i], v);
    if (m_buffering == Buffering::None) {
        writeUnbuffered(i, normalized);
    } else {
        PendingRow& row = pendingForCurrent();
        // Taken before the assignment and compared after it: only a change of this state costs the
        // prepared statements. A second edit to a row that has already moved in the order, and
        // stays moved, keeps them.
        const bool wasMoved = movedInOrder(row);
        row.current[i] = normalized;
        if (movedInOrder(row) != wasMoved)
            dropStatements(); // the reads leave the row out, or take it back
    }
    // This has to precede the children's reads, because relationKey takes their key from the
    // parent's m_values. Set later, they would be read for the old value.
    m_values[i] = normalized;
    // Children tied to this field follow the new value at once.
    QList<Cursor*> tied;
    // `rel.second` is the parent's field index. A child tied by several fields is still listed
    // once, and children tied only by other fields are left where they are.
    for (Cursor* child : m_children)
        if (std::any_of(child->m_relation.begin(), child->m_relation.end(),
                        [i](const auto& rel) { return rel.second == i; }))
            tied << child;
    if (!tied.isEmpty() || !alongside.isEmpty())
        readTogether(tied, alongside);
}

// Writes one field of the current row, with a prepared statement for each field index. The
// condition names only the record number, so unlike storeRows this does not compare old values:
// the last station to write the field wins.
void Cursor::writeUnbuffered(int fieldIndex, const Value& v)
{
    beginWrite();
    const QString& name = m_def.fields[fieldIndex].name;
    // A field ordered by its sort key has that key written in the same UPDATE, so the two columns
    // cannot drift apart. The binds below follow the marks: value, sort key if there is one,
    // record number.
    const bool keyed = m_keyedFields.contains(fieldIndex);
    Statement& st = statement(slot(Purpose::Update, std::uint32_t(fieldIndex)), [&] {
        QString set = quoteIdent(name) + QStringLiteral(" = ?");
        if (keyed)
            set += QStringLiteral(", ") + quoteIdent(sortKeyColumn(name)) + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE \"_recno\" = ?").arg(qualifiedTable(), set);
    });
    int i = 1;
    st.bindStored(i++, m_def.fields[fieldIndex], v);
    if (keyed)
        st.bindText(i++, sortKey(v.toText()));
    st.bindInt(i, m_recno);
    st.run();
}

void Cursor::addToField(const QString& field, const Decimal& delta)
{
    requireRow("prištevanje");
    const int i = m_def.fieldIndex(field);
    if (i < 0 || m_def.fields[i].type != FieldType::Numeric)
        throw EngineError(QStringLiteral("Polje %1 ni številsko polje tabele %2.").arg(field, m_def.name));
    // An appended row has no stored record to add to. For a row changed in the buffer, the
    // addition would alter storage behind its `original`, and the next store would then report a
    // conflict with this cursor's own write.
    if (m_recno < 0 || isCurrentModified())
        throw EngineError(QStringLiteral("Zapis tabele %1 ima neshranjene spremembe.").arg(m_def.name));
    const FieldDef& f = m_def.fields[i];
    beginWrite();
    Statement& st = statement(slot(Purpose::Add, std::uint32_t(i)), [&] {
        return QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE \"_recno\" = ?").arg(qualifiedTable(), quoteIdent(f.name));
    });
    // Bound as units at the field's scale, since the column holds units: 2.50 added to a field of
    // scale 2 binds 250. The definition used here is 19 wide rather than the field's own width,
    // because it describes the increment and not the stored value.
    st.bindInt(1, normalize(FieldDef::N(f.name, 19, f.scale), delta).toDecimal().units());
    st.bindInt(2, m_recno);
    st.run();
    refresh();
}

void Cursor::setPositionField(const QString& field)
{
    const int i = m_def.fieldIndex(field);
    if (i < 0 || m_def.fields[i].type != FieldType::Numeric)
        throw EngineError(QStringLiteral("Polje %1 ni številsko polje tabele %2.").arg(field, m_def.name));
    m_positionField = i;
}

std::int64_t Cursor::insertRow(const QList<Value>& values)
{
    // A row with a position field is numbered by the statement that writes it, with the next
    // record number in that field too: read and used under the one statement's write lock, so
    // that rows written at once by several stations never share a number.
    const bool numbered = m_positionField >= 0;
    // The position field has an expression in place of a mark, so the SQL and the binding loop
    // must skip it by the same test, or every later value would land one column off. The slot's
    // detail, 1 or 0, keeps the numbered and plain statements apart.
    const auto takesValue = [&](int f) { return !numbered || f != m_positionField; };
    beginWrite();
    Statement& st = statement(slot(Purpose::Insert, numbered ? 1 : 0), [&] {
        // An empty table gives 0 + 1 = 1. Rows marked deleted count too, so their numbers are not
        // handed out again.
        const QString next = QStringLiteral("(SELECT coalesce(max(\"_recno\"), 0) + 1 FROM %1)").arg(qualifiedTable());
        QStringList cols, marks;
        if (numbered) {
            cols << QStringLiteral("\"_recno\"");
            marks << next;
        }
        // For a position field of scale 2 the factor is 1 rescaled to 100 units, so record 7
        // stores 700 there, which reads as 7.00.
        for (int f = 0; f < m_def.fields.size(); ++f) {
            cols << quoteIdent(m_def.fields[f].name);
            // Stored as the units of the field's scale, as a bound number would be.
            marks << (takesValue(f) ? QStringLiteral("?")
                                    : next + QStringLiteral(" * ") +
                                          QString::number(Decimal(1, 0).rescaled(m_def.fields[f].scale).units()));
        }
        for (int f : m_keyedFields) {
            cols << quoteIdent(sortKeyColumn(m_def.fields[f].name));
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qualifiedTable(), cols.join(u", "), marks.join(u", "));
    });
    int i = 1;
    // Every caller hands rows already brought to the fields' types.
    for (int f = 0; f < m_def.fields.size(); ++f)
        if (takesValue(f))
            st.bindStored(i++, m_def.fields[f], values[f]);
    for (int f : m_keyedFields)
        st.bindText(i++, sortKey(values[f].toText()));
    st.run();
    return conn().lastInsertRowid();
}

namespace {

// On a server all the rows go in one statement, a column to an array: a statement of many
// rows' values would be planned anew at each of its first runs, and each statement more costs
// a round trip and a call of the table's triggers. `value(r, f)` is row r's value of field f.
template <typename ValueOf>
void insertColumns(Connection& c, const QString& table, const TableDef& def, const QList<int>& keyed,
                   const QStringList& cols, std::int64_t last, qsizetype rows, ValueOf&& value)
{
    const FieldDef number = FieldDef::N(QStringLiteral("_recno"), 19);
    // The arrays stand in the order of `cols`: record number, fields, sort keys. The binds below
    // must keep to it. Numbers travel as bigint units, logical values as integers and the other
    // types as text.
    QStringList arrays{QStringLiteral("?::bigint[]")};
    for (const FieldDef& f : def.fields)
        arrays << (f.type == FieldType::Numeric   ? QStringLiteral("?::bigint[]")
                   : f.type == FieldType::Logical ? QStringLiteral("?::integer[]")
                                                  : QStringLiteral("?::text[]"));
    for (qsizetype k = 0; k < keyed.size(); ++k)
        arrays << QStringLiteral("?::text[]");
    // unnest pairs the arrays by position, so each must hold exactly `rows` elements. The text
    // does not depend on how many rows there are, so one cached statement serves stores of
    // different sizes.
    Statement& st = c.cached(QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3)")
                                      .arg(table, cols.join(u", "), arrays.join(u", ")));
    QList<Value> column;
    column.reserve(rows);
    // With `last` 40 and three rows this gives 41, 42 and 43, the same numbers insertNew notes in
    // `assigned`.
    for (qsizetype r = 0; r < rows; ++r)
        column << Value(Decimal(last + r + 1, 0));
    int i = 1;
    st.bindStoredArray(i++, number, column);
    for (int f = 0; f < def.fields.size(); ++f) {
        column.clear();
        for (qsizetype r = 0; r < rows; ++r)
            column << value(r, f);
        st.bindStoredArray(i++, def.fields[f], column);
    }
    const FieldDef key = FieldDef::C(QStringLiteral("_sk"), 0);
    for (int f : keyed) {
        column.clear();
        for (qsizetype r = 0; r < rows; ++r)
            column << Value(sortKey(value(r, f).toText()));
        st.bindStoredArray(i++, key, column);
    }
    st.run();
}

} // namespace

void Cursor::insertNew(const QList<std::int64_t>& recnos, QHash<std::int64_t, std::int64_t>& assigned)
{
    if (recnos.isEmpty())
        return;
    // Numbered on from the table's last record number, which holds still under the write lock
    // the store runs in, and written several rows to a statement: on a server each statement
    // is a round trip.
    beginWrite();
    const std::int64_t last = recordCount();
    QStringList cols{QStringLiteral("\"_recno\"")};
    for (const FieldDef& f : m_def.fields)
        cols << quoteIdent(f.name);
    for (int f : m_keyedFields)
        cols << quoteIdent(sortKeyColumn(m_def.fields[f].name));
    // `r` counts through the whole list, not within one statement, so the numbering runs on across
    // batches. The position field takes the new record number at its own scale, whatever the
    // buffer holds for it.
    const auto value = [&](qsizetype r, int f) {
        const FieldDef& field = m_def.fields[f];
        return f == m_positionField ? Value(Decimal(last + r + 1, 0).rescaled(field.scale))
                                    : m_pending.at(recnos[r]).current[f];
    };
    // Noted before the rows are written, which is harmless if the insert fails: storeRows looks at
    // `assigned` only after the whole store has succeeded.
    for (qsizetype r = 0; r < recnos.size(); ++r)
        assigned.insert(recnos[r], last + r + 1);
    if (conn().onServer()) {
        insertColumns(conn(), qualifiedTable(), m_def, m_keyedFields, cols, last, recnos.size(), value);
        return;
    }
    const QString row = u'(' + QStringList(cols.size(), QStringLiteral("?")).join(u", ") + u')';
    // Whole powers of two, so that a few statements serve every store; well inside the
    // storages' limits of bound values.
    const qsizetype most = std::clamp<qsizetype>(30000 / cols.size(), 1, 64);
    // With `most` at 64, 100 rows go as 64, 32 and 4. A table of 1000 columns has `most` 30 and so
    // writes at most 16 rows at a time. The lower bound of 1 keeps the loop advancing however wide
    // the table is.
    for (qsizetype done = 0; done < recnos.size();) {
        qsizetype rows = 1;
        while (rows * 2 <= std::min(most, recnos.size() - done))
            rows *= 2;
        Statement& st = conn().cached(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                          .arg(qualifiedTable(), cols.join(u", "), QStringList(rows, row).join(u", ")));
        int i = 1;
        for (qsizetype r = done; r < done + rows; ++r) {
            st.bindInt(i++, last + r + 1);
            for (int f = 0; f < m_def.fields.size(); ++f)
                st.bindStored(i++, m_def.fields[f], value(r, f));
            for (int f : m_keyedFields)
                st.bindText(i++, sortKey(value(r, f).toText()));
        }
        st.run();
        done += rows;
    }
}

void Cursor::append()
{
    appendRow(blankRow(m_def));
}

void Cursor::appendRow(const QList<Value>& values)
{
    if (values.size() != m_def.fields.size())
        throw EngineError(QStringLiteral("Zapis za tabelo %1 mora imeti %2 polj.").arg(m_def.name).arg(m_def.fields.size()));
    // The row being left is dealt with before the cursor lands on the new one. The length check
    // comes earlier still, so a list of the wrong size changes nothing.
    autoStoreBeforeMove();
    QList<Value> normalized;
    normalized.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        normalized << normalize(m_def.fields[i], values[i]);
    if (m_buffering == Buffering::None) {
        const std::int64_t recno = insertRow(normalized);
        if (m_positionField >= 0)
            normalized[m_positionField] = Decimal(recno, m_def.fields[m_positionField].scale).rescaled(0);
        land(Candidate{recno, normalized}, Direction::Forward);
        return;
    }
    PendingRow row;
    // The first appended row gets order 1 and number -1, the next 2 and -2. The map therefore
    // walks them newest first, and storeRows has to sort. store and revert leave m_nextNew alone,
    // so a number is not used again after them.
    row.order = ++m_nextNew;
    row.recno = -row.order;
    row.current = normalized;
    row.original = normalized;
    const std::int64_t recno = row.recno;
    m_pending.emplace(recno, std::move(row));
    land(Candidate{recno, normalized}, Direction::Forward);
}

// The row is only marked, never removed, and the cursor stays on it with its values. Unbuffered,
// the mark is written at once without comparing old values. Buffered, it waits for the store,
// which does compare them, and revert takes it back.
void Cursor::deleteRow()
{
    requireRow("brisanje");
    if (m_buffering == Buffering::None) {
        beginWrite();
        Statement& st = statement(slot(Purpose::Delete), [this] {
            return QStringLiteral("UPDATE %1 SET \"_del\" = 1 WHERE \"_recno\" = ?").arg(qualifiedTable());
        });
        st.bindInt(1, m_recno);
        st.run();
        return;
    }
    pendingForCurrent().deleted = true;
    dropStatements(); // the reads now leave this row out
}

// ---------------------------------------------------------------- buffering

void Cursor::setBuffering(Buffering mode)
{
    // Changes already in the buffer would be bypassed by direct writes after a switch, so they
    // must be stored or reverted first. Setting the mode already in force is allowed at any time.
    if (mode != m_buffering && !m_pending.empty())
        throw EngineError(QStringLiteral("Tabela %1 ima neshranjene spremembe.").arg(m_def.name));
    m_buffering = mode;
}

// Being in the buffer is what counts: a field set to the value it already had makes the row
// modified too.
bool Cursor::isCurrentModified() const
{
    return m_pending.find(m_recno) != m_pending.end();
}

// The buffering mode is not looked at: every row in the buffer goes. The numbers are copied out
// first because storeRows erases entries from the map.
StoreResult Cursor::store()
{
    QList<std::int64_t> recnos;
    for (const auto& [recno, row] : m_pending)
        recnos << recno;
    return storeRows(recnos);
}

StoreResult Cursor::storeRows(const QList<std::int64_t>& recnos)
{
    if (recnos.isEmpty())
        return {};
    QStringList sets, checks;
    for (const FieldDef& f : m_def.fields) {
        sets << quoteIdent(f.name) + QStringLiteral(" = ?");
        checks << quoteIdent(f.name) + QStringLiteral(" = ?");
    }
    for (int f : m_keyedFields)
        sets << quoteIdent(sortKeyColumn(m_def.fields[f].name)) + QStringLiteral(" = ?");
    // Each field is compared with the value it had when the change began, so a row altered or
    // marked deleted by another station matches nothing and the statement changes no row. That is
    // how a conflict is found without locking rows while they are edited.
    const QString updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE \"_recno\" = ? AND \"_del\" = 0 AND %3")
                                  .arg(qualifiedTable(), sets.join(u", "), checks.join(QStringLiteral(" AND ")));
    const QString deleteSql = QStringLiteral("UPDATE %1 SET \"_del\" = 1 WHERE \"_recno\" = ? AND \"_del\" = 0 AND %2")
                                  .arg(qualifiedTable(), checks.join(QStringLiteral(" AND ")));
    // Stored rows first, then appended rows in the order they were appended.
    QList<std::int64_t> ordered = recnos;
    std::sort(ordered.begin(), ordered.end(), [this](std::int64_t a, std::int64_t b) {
        return sortRecno(a) < sortRecno(b);
    });
    StoreResult result;
    QHash<std::int64_t, std::int64_t> assigned;
    const int n = static_cast<int>(m_def.fields.size());
    try {
        workspace().atomically([&] {
            QList<std::int64_t> fresh;
            for (std::int64_t recno : ordered) {
                const PendingRow& row = m_pending.at(recno);
                if (row.isNew()) {
                    // A row appended and then deleted in the buffer never reaches storage. It is
                    // still in `ordered`, so it leaves the buffer with the others on success.
                    if (!row.deleted)
                        fresh << recno;
                    continue;
                }
                beginWrite();
                Statement& st = conn().cached(row.deleted ? deleteSql : updateSql);
                // An update binds new values, sort keys, record number and originals; a delete
                // binds only the last two. Both follow the marks of the SQL built above.
                int i = 1;
                if (!row.deleted) {
                    for (int f = 0; f < n; ++f)
                        st.bind(i++, m_def.fields[f], row.current[f]);
                    for (int f : m_keyedFields)
                        st.bindText(i++, sortKey(row.current[f].toText()));
                }
                st.bindInt(i++, recno);
                for (int f = 0; f < n; ++f)
                    st.bind(i++, m_def.fields[f], row.original[f]);
                st.run();
                // Returning false undoes the rows already written too: if 5 was updated and 8
                // conflicts, neither change stays. The buffer has not been touched yet, so the
                // caller can revert or try again.
                if (conn().changes() == 0) {
                    result.status = StoreResult::Conflict;
                    result.recno = recno;
                    result.message = QStringLiteral("Zapis %1 tabele %2 je medtem spremenila druga delovna postaja.")
                                         .arg(recno)
                                         .arg(m_def.name);
                    return false;
                }
            }
            // Appended rows come after all stored ones, so a conflict ends the store before any
            // number is given out, and a key that an updated row has just given up is free for a
            // new row.
            insertNew(fresh, assigned);
            return true;
        });
    } catch (const DuplicateKeyError& e) {
        // No row is named, so `recno` stays 0: one statement may carry many appended rows. Other
        // exceptions pass through to the caller, with the buffer still whole.
        result.status = StoreResult::DuplicateKey;
        result.message = e.message();
        return result;
    }
    if (!result.ok())
        return result;
    for (std::int64_t recno : ordered)
        m_pending.erase(recno);
    // The reads had been built to leave out rows deleted or moved in the buffer. These now stand
    // in storage, so the statements must be built again.
    dropStatements();
    // When the cursor rests on a row that was just appended, its negative number gives way to the
    // stored one, for instance -1 to 41, and the position field shows the number that was written.
    if (auto it = assigned.constFind(m_recno); it != assigned.constEnd()) {
        m_recno = *it;
        if (m_positionField >= 0)
            m_values[m_positionField] = Decimal(m_recno, 0);
    }
    return result;
}

void Cursor::revert()
{
    // The buffer goes first, so that the row is read again from storage and not from the changes
    // being dropped.
    m_pending.clear();
    dropStatements();
    refresh();
}

// ---------------------------------------------------------------- aggregates

std::int64_t Cursor::count()
{
    // Rows changed in the buffer are counted from the buffer, as the sums take them: a change
    // can move a row into or out of the filter or the relation.
    Statement& st = conn().cached(QStringLiteral("SELECT count(*) FROM %1 WHERE %2%3")
                                      .arg(qualifiedTable(), baseWhere(), excludedRecnos(true)));
    bindBase(st);
    st.step();
    std::int64_t n = st.columnInt(0);
    st.reset();
    // Of 10 visible stored rows, let one be edited out of the filter and one be appended inside
    // it: storage counts 9 without the edited row, the buffer adds the appended one, and the
    // result is 10.
    for (const auto& [recno, row] : m_pending)
        if (pendingVisible(row))
            ++n;
    return n;
}

Decimal Cursor::sum(const QString& field)
{
    return sums({field}).constFirst();
}

QList<Decimal> Cursor::sums(const QStringList& fields)
{
    QList<int> indexes;
    QStringList terms;
    for (const QString& field : fields) {
        const FieldDef& f = m_def.field(field);
        if (f.type != FieldType::Numeric)
            throw EngineError(QStringLiteral("Polje %1 ni številsko.").arg(field));
        indexes << m_def.fieldIndex(field);
        // A sum over no rows is NULL in SQL; coalesce turns it into 0 so that it can be read as
        // units.
        terms << QStringLiteral("coalesce(sum(%1), 0)").arg(quoteIdent(f.name));
    }
    // One question for all of them: on a server each is a round trip.
    Statement& st = conn().cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                      .arg(terms.join(u", "), qualifiedTable(), baseWhere(), excludedRecnos(true)));
    bindBase(st);
    st.step();
    QList<Decimal> totals;
    // The column sums are units: 1250 in a field of scale 2 becomes 12.50.
    for (int k = 0; k < indexes.size(); ++k)
        totals << Decimal(st.columnInt(k), m_def.fields[indexes[k]].scale);
    st.reset();
    // Storage left these rows out, so their current values are added whole, not as differences: a
    // row changed from 10.00 to 12.00 adds 12.00.
    for (const auto& [recno, row] : m_pending)
        if (pendingVisible(row))
            for (int k = 0; k < indexes.size(); ++k)
                totals[k] += row.current[indexes[k]].toDecimal();
    return totals;
}

// This is the highest record number, not a tally of rows: 0 for an empty table, and rows still
// only in the buffer are not included. insertNew numbers on from it, so it must not skip rows
// marked deleted.
std::int64_t Cursor::recordCount()
{
    Statement& st = conn().cached(QStringLiteral("SELECT coalesce(max(\"_recno\"), 0) FROM %1").arg(qualifiedTable()));
    st.step();
    const std::int64_t n = st.columnInt(0);
    st.reset();
    return n;
}

// ---------------------------------------------------------------- snapshots

std::shared_ptr<CursorSnapshot> Cursor::snapshot() const
{
    // Holds the buffer, the position and the row's values, but not the order, filter or relation:
    // a restore leaves those as they are at that time.
    auto s = std::make_shared<CursorSnapshot>();
    s->pending = m_pending;
    s->nextNew = m_nextNew;
    s->recno = m_recno;
    s->values = m_values;
    s->eof = m_eof;
    s->bof = m_bof;
    return s;
}

void Cursor::restore(const CursorSnapshot& snap)
{
    // The statements leave out rows of the buffer: without a buffer before or after they stay
    // as they are, and only what was read ahead is read again.
    if (m_pending.empty() && snap.pending.empty())
        m_ahead.valid = false;
    else
        dropStatements();
    // Replaced only after the test above, which needs the old buffer as well as the new one. The
    // row's values are put back as they were saved, with no read from storage and no move of the
    // tied children.
    m_pending = snap.pending;
    m_nextNew = snap.nextNew;
    m_recno = snap.recno;
    m_values = snap.values;
    m_eof = snap.eof;
    m_bof = snap.bof;
}

} // namespace gk::engine
