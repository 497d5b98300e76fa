/*
 * Turns a parsed layout into one bound to a row source's fields and variables, and then renders
 * its lines. compileLayout() runs a Compiler that fills the CompiledLayout and gathers issues; the
 * result is handed out only when there are none. While printing, groupKeys() and changedGroup()
 * tell where groups break, columnSums() gives what a row adds to the totals, and detail(),
 * render() and totalsLine() build the text, all placing their cells through place(). Sum slots tie
 * the parts together: a summed column's slot is its index in the totals.
 */
#include "report/CompiledLayout.h"

#include <algorithm>

namespace gk::report {

using engine::Decimal;
using engine::Value;

namespace {

class Compiler {
public:
    Compiler(const Layout& layout, CompiledLayout& out) : m_in(layout), m_out(out) {}

    QList<LayoutIssue> run()
    {
        m_out.pageLines = m_in.lines();
        m_out.pageColumns = m_in.width();
        // Has to come before the bands: it fills m_sums, which the bands' names need to resolve
        // sum(), and it sets the report width.
        columns();
        NameTable names = table(false);
        names.summedColumns = m_sums;
        names.sumsAllowed = true;
        m_out.pageHeader = band(m_in.pageHeader, names);
        m_out.pageFooter = band(m_in.pageFooter, names);
        m_out.summary = band(m_in.summary, names);
        for (const Group& g : m_in.groups) {
            CompiledGroup cg;
            cg.newPage = g.newPage;
            // A group key is bound without sums, since it decides where the totals start anew and
            // so cannot depend on them.
            guard([&] { cg.key = BoundExpr::bind(g.key, table(false)); });
            cg.header = band(g.header, names);
            cg.footer = band(g.footer, names);
            m_out.groups << cg;
        }
        space();
        return m_issues;
    }

private:
    NameTable table(bool sums) const
    {
        NameTable t;
        t.fields = m_out.fields;
        t.variables = &m_out.variables;
        t.sumsAllowed = sums;
        return t;
    }

    // Binding stops at the first fault of an expression by throwing. Catching it per expression
    // keeps the compiler going, so one run lists the issues of many cells instead of just the
    // first.
    template <typename F>
    void guard(F&& work)
    {
        try {
            work();
        } catch (const IssueError& e) {
            m_issues << e.issue();
        }
    }

    void columns()
    {
        int position = 0;
        // A column that is not summed may print sum(): the running total of its group (of the
        // report without groups) up to and including its row, such as an account's balance.
        QStringList summed;
        // The names are gathered ahead of the main loop so that a column can print the running sum
        // of one that stands to its right.
        for (const Column& c : m_in.columns)
            if (c.sum)
                summed << c.name;
        NameTable running = table(true);
        running.summedColumns = summed;
        for (const Column& c : m_in.columns) {
            CompiledColumn cc;
            cc.name = c.name;
            cc.heading = c.heading;
            cc.cell = cell(c.cell, c.sum ? table(false) : running);
            // A column without a position of its own follows the previous one after one blank: a
            // column at 0 with width 10 puts the next at 11. An explicit position also moves the
            // starting point for those after it.
            cc.cell.at = c.cell.at >= 0 ? c.cell.at : position;
            position = cc.cell.at + cc.cell.width + 1;
            if (cc.cell.at + cc.cell.width > m_out.pageColumns)
                m_issues << LayoutIssue{c.line, QStringLiteral("stolpec »%1« sega čez rob strani, ki ima %2 znakov")
                                                    .arg(c.name)
                                                    .arg(m_out.pageColumns)};
            if (c.sum) {
                if (cc.cell.expr.isValid() && cc.cell.expr.type() != ValueType::Number)
                    m_issues << LayoutIssue{c.line, QStringLiteral("stolpca »%1« ni mogoče sešteti, ker ni število")
                                                        .arg(c.name)};
                // The slot is the count of summed columns so far, so slots rise from 0 in column
                // order. columnSums() relies on this.
                cc.sumSlot = static_cast<int>(m_sums.size());
                m_sums << c.name;
            }
            m_out.reportWidth = std::max(m_out.reportWidth, cc.cell.at + cc.cell.width);
            m_out.columns << cc;
        }
        if (m_out.columns.isEmpty())
            m_out.reportWidth = m_out.pageColumns;
        m_out.reportWidth = std::min(m_out.reportWidth, m_out.pageColumns);
        m_out.sumCount = static_cast<int>(m_sums.size());
    }

    CompiledCell cell(const Cell& c, const NameTable& names)
    {
        CompiledCell cc;
        cc.line = c.line;
        cc.at = c.at;
        cc.width = c.width;
        cc.align = c.align;
        cc.format = c.format;
        guard([&] { cc.expr = BoundExpr::bind(c.expr, names); });
        // A negative position means "after the previous cell" and is known only when the line is
        // rendered, so such cells pass here and place() clips them at the page's edge.
        if (c.at >= m_out.pageColumns || (c.at >= 0 && c.width > 0 && c.at + c.width > m_out.pageColumns))
            m_issues << LayoutIssue{c.line, QStringLiteral("celica sega čez rob strani, ki ima %1 znakov")
                                                .arg(m_out.pageColumns)};
        return cc;
    }

    CompiledBand band(const Band& b, const NameTable& names)
    {
        CompiledBand out;
        out.forms = b.forms;
        for (const BandLine& l : b.lines) {
            CompiledLine cl;
            cl.kind = l.kind;
            cl.line = l.line;
            cl.bold = l.bold;
            cl.rule = l.rule;
            for (const Cell& c : l.cells)
                cl.cells << cell(c, names);
            if (l.label)
                guard([&] { cl.label = BoundExpr::bind(l.label, names); });
            out.lines << cl;
        }
        return out;
    }

    void space()
    {
        // Pages 1 and 2 stand for all: the carried line joins the header from page 2 on, and later
        // pages are like the second. The detailed form is the one to test because it carries
        // whenever a label is set, so its header and footer are never shorter than the summary
        // form's.
        for (int page : {1, 2}) {
            if (m_out.bodyLines(page, Form::Detailed) < 1) {
                const int line = m_in.pageHeader.declared ? m_in.pageHeader.line : m_in.pageFooter.line;
                m_issues << LayoutIssue{line, QStringLiteral("glava in noga strani ne pustita prostora za vrstice")};
                return;
            }
        }
    }

    const Layout& m_in;
    CompiledLayout& m_out;
    QStringList m_sums;
    QList<LayoutIssue> m_issues;
};

} // namespace

CompileResult compileLayout(const Layout& layout, const QString& file, const QList<engine::FieldDef>& fields,
                            const Variables& variables)
{
    auto out = std::make_shared<CompiledLayout>();
    out->file = file;
    out->name = layout.name;
    out->title = layout.title;
    out->orientation = layout.orientation;
    out->carryLabel = layout.carryLabel;
    // Fields and variables must be in place before the Compiler runs, because its name tables are
    // built from them.
    out->fields = fields;
    out->variables = variables;
    CompileResult result;
    result.issues = Compiler(layout, *out).run();
    // Issues are found columns first, then bands and groups; sorting puts them in the order of the
    // layout's text, and being stable it keeps those of one line in the order found.
    std::stable_sort(result.issues.begin(), result.issues.end(),
                     [](const LayoutIssue& a, const LayoutIssue& b) { return a.line < b.line; });
    if (result.issues.isEmpty())
        result.layout = out;
    return result;
}

bool CompiledLayout::hasHeadings() const
{
    for (const CompiledColumn& c : columns)
        if (!c.heading.isEmpty())
            return true;
    return false;
}

int CompiledLayout::headerLines(int page, Form form) const
{
    // Headings take two lines, the texts and the rule beneath them, matching what headings()
    // returns. Three header lines with headings and a carried sum make 5 lines on page 1 and 6 on
    // page 2.
    return static_cast<int>(pageHeader.lines.size()) + (hasHeadings() ? 2 : 0) + (carries(form) && page > 1 ? 1 : 0);
}

int CompiledLayout::footerLines(Form form) const
{
    return static_cast<int>(pageFooter.lines.size()) + (carries(form) ? 1 : 0);
}

// Writes one value into a line already filled with blanks and moves the cursor to the cell's end,
// where a following cell without a position starts. A cell beyond the page's edge is dropped and
// leaves the cursor alone; one that crosses the edge is narrowed.
void CompiledLayout::place(QString& buffer, const CompiledCell& cell, const Value& value, int* cursor) const
{
    const bool number = cell.expr.type() == ValueType::Number;
    const QString text = formatValue(value, cell.expr.type(), cell.format);
    const int at = cell.at >= 0 ? cell.at : *cursor;
    if (at >= pageColumns)
        return;
    int width = cell.width;
    if (width < 0) {
        // Without a width, right and centred cells reach to the report's right edge, as they need
        // a space to align in; other cells are as wide as their text.
        const bool toEdge = cell.align == Align::Right || cell.align == Align::Center;
        width = toEdge ? std::max(0, reportWidth - at) : textWidth(text);
    }
    width = std::min(width, pageColumns - at);
    *cursor = at + width;
    // Most cells fit and hold one unit per character: written into the line where they stand,
    // as placeText() would place them, without a padded copy of their own.
    const qsizetype length = text.size();
    // The text's width must equal its count of units, otherwise columns and indexes into the
    // buffer would part. With width 10 and "12,50", a right-aligned cell gets 5 blanks in front
    // and a centred one 2 in front and 3 behind.
    if (width > 0 && length <= width && at + width <= buffer.size() && textWidth(text) == length) {
        const qsizetype spare = width - length;
        qsizetype lead = 0;
        if (cell.align == Align::Right || (cell.align == Align::Auto && number))
            lead = spare;
        else if (cell.align == Align::Center)
            lead = spare / 2;
        QChar* out = buffer.data() + at;
        std::fill(out, out + lead, u' ');
        std::copy(text.cbegin(), text.cend(), out + lead);
        std::fill(out + lead + length, out + width, u' ');
        return;
    }
    buffer.replace(at, width, placeText(text, width, cell.align, number));
}

PageLine CompiledLayout::render(const CompiledLine& line, const Scope& scope) const
{
    switch (line.kind) {
    case BandLine::Blank:
        return {};
    case BandLine::Rule: {
        QString text;
        // The pattern is repeated until it covers the report's width, then fitted to it, so a
        // pattern of several characters may end partway.
        while (textWidth(text) < reportWidth)
            text += line.rule;
        return {engine::fitText(text, reportWidth), line.bold};
    }
    case BandLine::Totals:
        return totalsLine(line.label.isValid() ? asText(line.label.evaluate(scope)) : QString(),
                          scope.totals ? *scope.totals : Totals(), line.bold);
    case BandLine::Cells:
        break;
    }
    QString buffer(pageColumns, u' ');
    int cursor = 0;
    for (const CompiledCell& c : line.cells)
        place(buffer, c, c.expr.evaluate(scope), &cursor);
    return {buffer, line.bold};
}

int CompiledLayout::labelWidth() const
{
    // The label gets the room before the first summed column, less one blank: with that column at
    // 30 it is 29 wide. Without summed columns it may fill the report's width.
    for (const CompiledColumn& c : columns)
        if (c.sumSlot >= 0)
            return std::max(0, c.cell.at - 1);
    return reportWidth;
}

PageLine CompiledLayout::totalsLine(const QString& label, const Totals& totals, bool bold) const
{
    QString buffer(pageColumns, u' ');
    buffer.replace(0, labelWidth(), engine::fitText(label, labelWidth()));
    for (const CompiledColumn& c : columns) {
        if (c.sumSlot < 0)
            continue;
        // A totals object with fewer sums than slots, such as the empty one render() passes when
        // the scope has none, prints default values instead of reading past its end.
        const Decimal sum = c.sumSlot < totals.sums.size() ? totals.sums[c.sumSlot] : Decimal();
        int cursor = 0;
        place(buffer, c.cell, sum, &cursor);
    }
    return {buffer, bold};
}

// The list's index is the column's sumSlot, because columns are visited in the order in which the
// slots were given out.
QList<Decimal> CompiledLayout::columnSums(const Scope& scope) const
{
    QList<Decimal> sums;
    for (const CompiledColumn& c : columns)
        if (c.sumSlot >= 0)
            sums << asNumber(c.cell.expr.evaluate(scope));
    return sums;
}

QList<Value> CompiledLayout::groupKeys(const Scope& scope) const
{
    QList<Value> keys;
    keys.reserve(groups.size());
    for (const CompiledGroup& g : groups)
        keys << g.key.evaluate(scope);
    return keys;
}

// Keys A, 2 after A, 1 give 1: the outer group goes on and the inner one changes. An empty
// previous list gives 0, so the first row opens every group.
int CompiledLayout::changedGroup(const QList<Value>& keys, const QList<Value>& previous) const
{
    for (int i = 0; i < keys.size(); ++i)
        if (i >= previous.size() || keys[i] != previous[i])
            return i;
    return static_cast<int>(keys.size());
}

PageLine CompiledLayout::detail(const Scope& scope) const
{
    QString buffer(pageColumns, u' ');
    for (const CompiledColumn& c : columns) {
        // Each column has a fixed position by now, so the cursor is just a place for place() to
        // write to and starts afresh.
        int cursor = 0;
        place(buffer, c.cell, c.cell.expr.evaluate(scope), &cursor);
    }
    return {buffer, false};
}

QList<PageLine> CompiledLayout::headings() const
{
    QString buffer(pageColumns, u' ');
    for (const CompiledColumn& c : columns) {
        const bool number = c.cell.expr.type() == ValueType::Number;
        // Automatic alignment is settled from the column's type, because the heading itself is
        // text: above numbers it goes to the right, over their last digits.
        Align a = c.cell.align == Align::Auto ? (number ? Align::Right : Align::Left) : c.cell.align;
        buffer.replace(c.cell.at, c.cell.width, placeText(c.heading, c.cell.width, a, false));
    }
    return {{buffer, false}, {QString(reportWidth, u'-'), false}};
}

QList<Value> CompiledLayout::blankRow() const
{
    return engine::blankRow(engine::TableDef{QString(), fields, {}});
}

} // namespace gk::report
