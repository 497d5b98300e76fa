#include "report/TableExport.h"

// The walk follows the run's grouping exactly (the layout's group keys, the same running
// totals, headers before a group's first row, footers innermost first), but with no pages: a
// page header, footer or carried total is no row of the table.

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

class TableWalk {
public:
    TableWalk(const CompiledLayout& layout, const RunOptions& options, TableWriter& writer)
        : m_layout(layout), m_options(options), m_writer(writer)
    {
        Totals empty;
        empty.sums.resize(layout.sumCount);
        m_groupTotals = QList<Totals>(layout.groups.size(), empty);
        m_reportTotals = empty;
        const int width = std::max(1, static_cast<int>(layout.columns.size()));
        m_cells.resize(width);
        m_labelColumn = labelColumn();
    }

    QList<TableColumn> columns() const
    {
        QList<TableColumn> out;
        for (const CompiledColumn& c : m_layout.columns)
            out << TableColumn{c.heading.isEmpty() ? c.name : c.heading, c.cell.expr.type(), c.cell.format};
        if (out.isEmpty())
            out << TableColumn{QStringLiteral("Besedilo"), ValueType::Text, {}};
        return out;
    }

    void onRow(const QList<Value>& row)
    {
        const Scope rowScope = scope(&row, nullptr);
        const int groups = static_cast<int>(m_layout.groups.size());
        // Into a list kept from row to row, with texts of their own (see below).
        m_rowKeys.resize(groups);
        for (int level = 0; level < groups; ++level)
            m_rowKeys[level].setOwned(m_layout.groups[level].key.evaluate(rowScope));
        int changed = 0;
        if (m_hasPrevious) {
            changed = m_layout.changedGroup(m_rowKeys, m_keys);
            if (changed < groups)
                closeGroups(changed);
        }
        for (int level = changed; level < groups; ++level)
            band(m_layout.groups[level].header, TableMark::GroupHeader, &row, &m_groupTotals[level]);
        // A summed column cannot read sum(): its value is the same before and after the row
        // joins the totals, so it is evaluated once, for the sums and for its cell.
        const bool detailed = m_options.form == Form::Detailed && !m_layout.columns.isEmpty();
        m_sums.resize(m_layout.sumCount);
        for (int i = 0; i < m_layout.columns.size(); ++i) {
            const CompiledColumn& c = m_layout.columns[i];
            if (c.sumSlot < 0)
                continue;
            const Value value = c.cell.expr.evaluate(rowScope);
            m_sums[c.sumSlot] = asNumber(value);
            if (detailed)
                m_cells[i].setOwned(cellValue(value, c.cell));
        }
        for (Totals& t : m_groupTotals)
            t.add(m_sums);
        m_reportTotals.add(m_sums);
        if (detailed) {
            Scope lineScope = rowScope;
            lineScope.totals = groups > 0 ? &m_groupTotals.last() : &m_reportTotals;
            for (int i = 0; i < m_layout.columns.size(); ++i) {
                const CompiledColumn& c = m_layout.columns[i];
                if (c.sumSlot >= 0)
                    continue;
                // A text field shown as it is needs no evaluation: its cell is its value.
                const int slot = c.cell.expr.fieldSlot();
                if (slot >= 0 && c.cell.expr.type() == ValueType::Text && row[slot].isText())
                    m_cells[i].setOwned(row[slot]);
                else
                    m_cells[i].setOwned(cellValue(c.cell.expr.evaluate(lineScope), c.cell));
            }
            m_writer.row(QString(), m_cells);
        }
        // The keys, the cells and the previous row keep texts of their own, copied into the
        // room of the last row's: sharing the source's would make it write its next row into
        // new texts, and its list would be copied whole.
        std::swap(m_keys, m_rowKeys);
        m_previous.resize(row.size());
        for (qsizetype i = 0; i < row.size(); ++i)
            m_previous[i].setOwned(row[i]);
        m_hasPrevious = true;
    }

    void end()
    {
        if (m_hasPrevious)
            closeGroups(0);
        const QList<Value> last = m_hasPrevious ? m_previous : m_layout.blankRow();
        band(m_layout.summary, TableMark::Summary, &last, &m_reportTotals);
    }

private:
    Scope scope(const QList<Value>* row, const Totals* totals) const
    {
        Scope s;
        s.row = row;
        s.variables = &m_layout.variables.values;
        s.totals = totals;
        s.today = m_options.today;
        return s;
    }

    static Value cellValue(const Value& value, const CompiledCell& cell)
    {
        return shownValue(value, cell.expr.type(), cell.format);
    }

    void closeGroups(int fromLevel)
    {
        for (int level = static_cast<int>(m_layout.groups.size()) - 1; level >= fromLevel; --level) {
            band(m_layout.groups[level].footer, TableMark::GroupFooter, &m_previous, &m_groupTotals[level]);
            m_groupTotals[level].clear();
        }
    }

    void clearCells()
    {
        for (Value& v : m_cells)
            v = Value();
    }

    // The column that takes a marked row's text: the first text column that is not summed,
    // else the first that is not summed, so that labels stand under one heading.
    int labelColumn() const
    {
        int fallback = -1;
        for (int i = 0; i < m_layout.columns.size(); ++i) {
            const CompiledColumn& c = m_layout.columns[i];
            if (c.sumSlot >= 0)
                continue;
            if (c.cell.expr.type() == ValueType::Text)
                return i;
            if (fallback < 0)
                fallback = i;
        }
        return std::max(0, fallback);
    }

    // A totals line is its label and each sum under its column; any other printed line is its
    // text, blanks closed up. Blank lines and rules are no rows.
    void band(const CompiledBand& b, const QString& mark, const QList<Value>* row, const Totals* totals)
    {
        if (!b.printsIn(m_options.form))
            return;
        const Scope s = scope(row, totals);
        for (const CompiledLine& line : b.lines) {
            if (line.kind == BandLine::Blank || line.kind == BandLine::Rule)
                continue;
            clearCells();
            QString text;
            if (line.kind == BandLine::Totals) {
                text = line.label.isValid() ? asText(line.label.evaluate(s)).simplified() : QString();
                for (int i = 0; i < m_layout.columns.size(); ++i) {
                    const CompiledColumn& c = m_layout.columns[i];
                    if (c.sumSlot >= 0)
                        m_cells[i] = cellValue(c.sumSlot < totals->sums.size() ? totals->sums[c.sumSlot] : Decimal(),
                                               c.cell);
                }
            } else {
                text = m_layout.render(line, s).text.simplified();
                if (text.isEmpty())
                    continue;
            }
            if (!text.isEmpty() && m_cells[m_labelColumn].isNull())
                m_cells[m_labelColumn] = text;
            m_writer.row(mark, m_cells);
        }
    }

    const CompiledLayout& m_layout;
    const RunOptions& m_options;
    TableWriter& m_writer;
    QList<Totals> m_groupTotals;
    Totals m_reportTotals;
    QList<Value> m_keys;
    QList<Value> m_rowKeys;
    QList<Value> m_previous;
    bool m_hasPrevious = false;
    QList<Value> m_cells;
    QList<Decimal> m_sums;
    int m_labelColumn = 0;
};

} // namespace

bool exportTable(const CompiledLayout& layout, RowSource& source, const RunOptions& options, TableWriter& writer,
                 const ExportProgress& progress)
{
    try {
        TableWalk walk(layout, options, writer);
        writer.begin(layout.title.isEmpty() ? layout.name : layout.title, TableMark::Heading, walk.columns());
        source.restart({});
        std::int64_t rows = 0;
        while (source.next()) {
            walk.onRow(source.row());
            if (progress && ++rows % 512 == 0 && !progress(rows)) {
                source.pause();
                return false;
            }
        }
        walk.end();
        source.pause();
        if (progress && !progress(rows))
            return false;
    } catch (const IssueError& e) {
        source.pause();
        throw ReportError(layout.file, e.issue());
    } catch (...) {
        source.pause();
        throw;
    }
    writer.finish();
    return true;
}

} // namespace gk::report
