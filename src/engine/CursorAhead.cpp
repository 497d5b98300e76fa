// The reading half of Cursor that a server wants: a row-value range read from the tag's index
// in one question, and rows read ahead in order, so that a grid's page is a few round trips
// rather than one a row.
#include "engine/Cursor.h"

#include "engine/Error.h"

#include "engine/Workspace.h"

#include <algorithm>
#include <bit>

namespace gk::engine {

std::vector<Cursor::Candidate> Cursor::fetchRows(Statement& st, const std::function<int(Statement&, int)>& bindMore,
                                                 int limit, bool* cut)
{
    bindRead(st, bindMore);
    return collectRows(st, limit, cut);
}

std::vector<Cursor::Candidate> Cursor::collectRows(Statement& st, int limit, bool* cut)
{
    std::vector<Candidate> rows;
    if (cut)
        *cut = false;
    while (int(rows.size()) < limit && st.step()) {
        Candidate c;
        c.recno = st.columnInt(0);
        c.values.reserve(m_def.fields.size());
        try {
            for (int i = 0; i < m_def.fields.size(); ++i)
                c.values << st.column(i + 1, m_def.fields[i]);
        } catch (const EngineError&) {
            // A row that cannot be read fails when the cursor comes to it, not a step before.
            if (rows.empty() || !cut)
                throw;
            *cut = true;
            break;
        }
        if (auto it = m_pending.find(c.recno); it != m_pending.end())
            c.values = it->second.current;
        rows.push_back(std::move(c));
    }
    st.reset();
    return rows;
}

std::vector<Cursor::Candidate> Cursor::storedRowValueRange(Direction dir, const QList<Value>& keys,
                                                           std::int64_t recno, bool inclusive, int limit, bool* cut)
{
    const bool fwd = dir == Direction::Forward;
    const QStringList cols = orderFields();
    const int fieldCount = static_cast<int>(std::min(keys.size(), m_orderIndexes.size()));
    const int components = fieldCount + (recno ? 1 : 0);
    const std::uint32_t detail = std::uint32_t(fwd) | std::uint32_t(recno ? 2 : 0) | std::uint32_t(components) << 2 |
                                 std::uint32_t(inclusive ? 1 : 2) << 16 |
                                 std::uint32_t(std::bit_width(unsigned(limit))) << 18;
    Statement& st = statement(slot(Purpose::After, detail), [&] {
        QStringList left, marks;
        for (int c = 0; c < components; ++c) {
            left << (c < fieldCount ? cols[c] : QStringLiteral("\"_recno\""));
            marks << QStringLiteral("?");
        }
        const QString dirWord = fwd ? QString() : QStringLiteral(" DESC");
        const QString op = QString(fwd ? u'>' : u'<') + (inclusive ? QStringLiteral("=") : QString());
        return selectWhere() + QStringLiteral(" AND (%1) %2 (%3)").arg(left.join(u", "), op, marks.join(u", ")) +
               QStringLiteral(" ORDER BY ") + cols.join(dirWord + QStringLiteral(", ")) + dirWord +
               QStringLiteral(" LIMIT %1").arg(limit);
    });
    return fetchRows(st, [&](Statement& s, int i) {
        for (int c = 0; c < fieldCount; ++c) {
            const FieldDef& f = m_def.fields[m_orderIndexes[c]];
            if (f.type == FieldType::Char || f.type == FieldType::Memo)
                s.bindText(i++, keys[c].toText()); // as given: a prefix seek binds unpadded text
            else
                s.bind(i++, f, keys[c]);
        }
        if (recno)
            s.bindInt(i++, sortRecno(recno));
        return i;
    }, limit, cut);
}

Statement& Cursor::firstRowsRead(int limit)
{
    const QStringList cols = orderFields();
    Statement& st = statement(slot(Purpose::End, std::uint32_t(std::bit_width(unsigned(limit))) << 18 | 1), [&] {
        return selectWhere() + QStringLiteral(" ORDER BY ") + cols.join(QStringLiteral(", ")) +
               QStringLiteral(" LIMIT %1").arg(limit);
    });
    bindRead(st, {});
    return st;
}

int Cursor::firstRun() const
{
    // A tied cursor's rows are its parent's group (a document's lines): read whole at once
    // while it is no longer than a longer walk reads at a time.
    return m_parent ? conn().driver().readAhead() : FirstRun;
}

bool Cursor::readsAhead() const
{
    // Buffered rows take part in what the reads give: those read each row.
    return m_pending.empty() && conn().driver().readAhead() > 0;
}

QList<Value> Cursor::relationKey() const
{
    // What the relation binds: the parent's fields, or nothing while the parent has no row.
    QList<Value> key;
    if (!m_parent || !m_parent->hasRow())
        return key;
    key.reserve(m_relation.size());
    for (const auto& [child, parent] : m_relation)
        key << normalize(m_def.fields[child], m_parent->m_values[parent]);
    return key;
}

bool Cursor::aheadValid() const
{
    return m_ahead.valid && m_ahead.drops == m_drops && m_ahead.writes == Connection::writesInProcess() &&
           (!m_parent || m_ahead.relation == relationKey());
}

bool Cursor::aheadFrom(std::int64_t recno) const
{
    // Read from the first row (0) or past the row `recno`, not past a key.
    return !m_ahead.pastKey && m_ahead.after == recno;
}

bool Cursor::landAhead(std::size_t index)
{
    if (index >= m_ahead.rows.size()) {
        land(std::nullopt, Direction::Forward);
        return false;
    }
    m_ahead.at = index;
    land(m_ahead.rows[index], Direction::Forward);
    return true;
}

bool Cursor::moveAhead(const QList<Value>* keys, std::int64_t recno)
{
    // The first rows, or the first step past a row, read a few rows on (a grid's page of a
    // short document is then one question); a longer walk reads more at a time.
    std::optional<std::size_t> index;
    if (aheadValid()) {
        if (aheadFrom(recno))
            index = 0;
        else if (m_ahead.at < m_ahead.rows.size() && m_ahead.rows[m_ahead.at].recno == recno)
            index = m_ahead.at + 1;
    }
    if (index && (*index < m_ahead.rows.size() || m_ahead.complete))
        return landAhead(*index);
    const int limit = index && m_ahead.rows.size() >= FirstRun ? conn().driver().readAhead() : firstRun();
    const std::uint64_t writes = Connection::writesInProcess();
    bool cut = false;
    std::vector<Candidate> rows = keys ? storedRowValueRange(Direction::Forward, *keys, recno, false, limit, &cut)
                                       : collectRows(firstRowsRead(limit), limit, &cut);
    keepAhead(keys ? recno : 0, std::move(rows), limit, cut, writes);
    return landAhead(0);
}

bool Cursor::seekAheadPast(const QList<Value>& keys)
{
    // Stepping group by group (document by document) then asks once for several groups: the
    // rows read past one key serve the seeks past the next ones while they reach past them.
    bool continues = false;
    if (aheadValid()) {
        const auto pastIt = std::find_if(m_ahead.rows.begin(), m_ahead.rows.end(), [&](const Candidate& c) {
            return compareKeys(keysOf(c.values), 0, keys, 0) > 0;
        });
        const auto index = std::size_t(pastIt - m_ahead.rows.begin());
        // Nothing lies between two rows read together; before the first only what they were
        // read from tells whether a row past the key could.
        const bool coveredBefore = index > 0 || (m_ahead.pastKey ? pastCovers(*m_ahead.pastKey, keys)
                                                                 : m_ahead.after == 0);
        if (coveredBefore && (pastIt != m_ahead.rows.end() || m_ahead.complete))
            return landAhead(index);
        continues = index > 0;
    }
    const int limit = continues ? conn().driver().readAhead() : FirstRun;
    const std::uint64_t writes = Connection::writesInProcess();
    bool cut = false;
    std::vector<Candidate> rows = storedRowValueRange(Direction::Forward, keys, 0, false, limit, &cut);
    keepAhead(0, std::move(rows), limit, cut, writes);
    m_ahead.pastKey = keys;
    return landAhead(0);
}

bool Cursor::pastCovers(const QList<Value>& readPast, const QList<Value>& soughtPast) const
{
    // Every row past the sought key is past the key read from: the one read from sorts before,
    // or equal to the sought one as far as it is no shorter.
    const int c = compareKeys(readPast, 0, soughtPast, 0);
    return c < 0 || (c == 0 && readPast.size() >= soughtPast.size());
}

void Cursor::keepAhead(std::int64_t after, std::vector<Candidate> rows, int limit, bool cut, std::uint64_t writes)
{
    m_ahead = ReadAhead{true, after, std::nullopt, std::move(rows), false, 0, m_drops, writes, relationKey()};
    m_ahead.complete = int(m_ahead.rows.size()) < limit && !cut;
}

void Cursor::readTogether(const QList<Cursor*>& toFirst, const QList<Cursor*>& toRefresh)
{
    // The questions each would ask on its own, bound first and then sent together.
    struct Read {
        Cursor* cursor;
        Statement* statement;
        std::uint64_t writes = 0;
    };
    std::vector<Read> firsts, currents;
    std::vector<Statement*> statements;
    QList<Cursor*> refreshedAlone; // a row only in the buffer asks nothing
    Connection* connection = nullptr;
    const auto sameConnection = [&](Cursor* c) {
        if (!connection)
            connection = &c->conn();
        return connection == &c->conn();
    };
    for (Cursor* c : toFirst)
        if (c->readsAhead() && !(c->aheadValid() && c->aheadFrom(0)) && sameConnection(c)) {
            c->autoStoreBeforeMove(); // what first() would store is stored before the read
            firsts.push_back({c, &c->firstRowsRead(c->firstRun()), Connection::writesInProcess()});
            statements.push_back(firsts.back().statement);
        }
    for (Cursor* c : toRefresh)
        if (c->hasRow() && c->m_recno > 0 && sameConnection(c)) {
            currents.push_back({c, &c->currentRowRead()});
            statements.push_back(currents.back().statement);
        } else {
            refreshedAlone << c;
        }
    if (connection && statements.size() > 1)
        connection->readTogether(statements);
    for (const Read& r : firsts) {
        bool cut = false;
        const int limit = r.cursor->firstRun();
        r.cursor->keepAhead(0, r.cursor->collectRows(*r.statement, limit, &cut), limit, cut, r.writes);
    }
    for (const Read& r : currents)
        r.cursor->refreshFrom(*r.statement);
    for (Cursor* c : refreshedAlone)
        c->refresh();
    for (Cursor* c : toFirst)
        c->first(); // on the rows just read, where they were read ahead
}

} // namespace gk::engine
