/*
 * Lays out a report page by page from the rows of a source. nextPage() has buildPage() take blocks
 * from m_state.pending; when none are left generate() reads one row, and onRow() adds it to the
 * totals and queues the lines it causes, after the footers of the groups it closes. Progress is
 * kept in m_state and the source's position, so checkpoint() and restore() can return to a page
 * boundary.
 */
#include "report/ReportRun.h"

// A page is filled from a queue of blocks; rows are read only when the queue is empty. A
// block that does not fit goes whole to the next page when it fits on an empty one, so a group
// header never stays alone at a page's foot. Carried totals count a detail line when it is
// placed, so "Prenos" at a page's foot is the sum of exactly the lines above it.

namespace gk::report {

using engine::Decimal;
using engine::Value;

ReportRun::ReportRun(std::shared_ptr<const CompiledLayout> layout, RowSource& source, RunOptions options)
    : m_layout(std::move(layout)), m_source(source), m_options(std::move(options)), m_blank(m_layout->blankRow())
{
    Totals empty;
    empty.sums.resize(m_layout->sumCount);
    m_state.groupTotals = QList<Totals>(m_layout->groups.size(), empty);
    m_state.groupKeys.resize(m_layout->groups.size());
    m_state.reportTotals = empty;
    m_state.carried = empty;
}

Checkpoint ReportRun::checkpoint() const
{
    // The source may already be past rows whose blocks still wait in `pending`; the state holds
    // those blocks, so both are taken together.
    Checkpoint c = m_state;
    c.source = m_source.position();
    return c;
}

void ReportRun::restore(const Checkpoint& checkpoint)
{
    m_state = checkpoint;
    m_source.restart(checkpoint.source);
}

// Builds the pages that are left and throws them away, then goes back, so that lines can print the
// total. It counts from where the run stands: call it before the first page, since after 2 pages
// of 10 it would give 8.
int ReportRun::numberPages()
{
    const Checkpoint start = checkpoint();
    int pages = 0;
    while (nextPage())
        ++pages;
    restore(start);
    m_options.pageCount = pages;
    return pages;
}

std::optional<Page> ReportRun::nextPage()
{
    if (m_state.done)
        return std::nullopt;
    try {
        return buildPage();
    } catch (const IssueError& e) {
        throw ReportError(m_layout->file, e.issue());
    }
}

Scope ReportRun::scope(const QList<Value>* row, const Totals* totals, int page) const
{
    Scope s;
    s.row = row;
    s.variables = &m_layout->variables.values;
    s.totals = totals;
    s.page = page;
    s.pages = m_options.pageCount;
    // A group that starts on page 5 has its page 3 on page 7: 7 - 5 + 1.
    s.groupPage = page - m_state.groupFirstPage + 1;
    s.today = m_options.today;
    return s;
}

void ReportRun::addBand(Block& block, const CompiledBand& band, const QList<Value>* row, const Totals* totals)
{
    if (!band.printsIn(m_options.form))
        return;
    const Scope s = scope(row, totals, m_state.nextPage);
    for (const CompiledLine& line : band.lines)
        block.lines << m_layout->render(line, s);
}

// Closes the groups from the innermost out to `fromLevel`, with the last row before the change.
// Each footer is rendered to text before its totals are cleared, and the carried sums are copied
// before that too.
void ReportRun::closeGroups(int fromLevel)
{
    Block footers;
    footers.row = m_state.previous;
    const int innermost = static_cast<int>(m_layout->groups.size()) - 1;
    if (m_options.form == Form::Summary && m_layout->carries(Form::Summary)) {
        // In the summary form a page carries what the groups closed above its foot hold: each
        // row once, with its innermost group.
        footers.carries = true;
        footers.contribution = m_state.groupTotals[innermost].sums;
    }
    for (int level = innermost; level >= fromLevel; --level) {
        addBand(footers, m_layout->groups[level].footer, &m_state.previous, &m_state.groupTotals[level]);
        m_state.groupTotals[level].clear();
    }
    if (!footers.lines.isEmpty() || footers.carries)
        m_state.pending.push_back(std::move(footers));
}

void ReportRun::onRow(const QList<Value>& row)
{
    const Scope rowScope = scope(&row, nullptr, m_state.nextPage);
    const int groups = static_cast<int>(m_layout->groups.size());
    const QList<Value> keys = m_layout->groupKeys(rowScope);
    // Level 0 opens every group for the first row. Later, with three levels and a change at level
    // 1, the footers of 2 and 1 are queued, then the headers of 1 and 2 start this row's block.
    int changed = 0;
    if (m_state.hasPrevious) {
        changed = m_layout->changedGroup(keys, m_state.groupKeys);
        if (changed < groups)
            closeGroups(changed);
    }
    Block block;
    block.row = row;
    for (int level = changed; level < groups; ++level) {
        if (m_layout->groups[level].newPage && m_state.hasPrevious)
            block.newPage = true;
        addBand(block, m_layout->groups[level].header, &row, &m_state.groupTotals[level]);
    }
    const bool detailed = m_options.form == Form::Detailed;
    // Added only now: the footers of the closed groups must not hold this row, while the totals of
    // the detail line below must.
    const QList<Decimal> sums = m_layout->columnSums(rowScope);
    for (Totals& t : m_state.groupTotals)
        t.add(sums);
    m_state.reportTotals.add(sums);
    if (detailed && !m_layout->columns.isEmpty()) {
        Scope lineScope = rowScope;
        lineScope.totals = groups > 0 ? &m_state.groupTotals.last() : &m_state.reportTotals;
        block.lines << m_layout->detail(lineScope);
        block.carries = true;
        block.contribution = sums;
    }
    m_state.groupKeys = keys;
    m_state.previous = row;
    m_state.hasPrevious = true;
    if (!block.lines.isEmpty())
        m_state.pending.push_back(std::move(block));
}

void ReportRun::generate()
{
    if (m_source.next()) {
        onRow(m_source.row());
        return;
    }
    m_state.rowsEnded = true;
    if (m_state.hasPrevious)
        closeGroups(0);
    Block summary;
    summary.row = m_state.hasPrevious ? m_state.previous : m_blank;
    addBand(summary, m_layout->summary, &summary.row, &m_state.reportTotals);
    if (!summary.lines.isEmpty())
        m_state.pending.push_back(std::move(summary));
}

bool ReportRun::takeLines(Block& block, QList<PageLine>& body, int space)
{
    const int n = std::min(space, static_cast<int>(block.lines.size()));
    body << block.lines.mid(0, n);
    block.lines.remove(0, n);
    // What is left over goes on at the top of the next page and is no new start there, or the
    // group's page count would begin anew.
    block.newPage = false;
    return block.lines.isEmpty();
}

Page ReportRun::buildPage()
{
    const CompiledLayout& l = *m_layout;
    const int number = m_state.nextPage;
    const Form form = m_options.form;
    const bool heading = number == 1 || !m_options.headingOnce;
    const int headingLines = static_cast<int>(l.pageHeader.lines.size()) + (l.hasHeadings() ? 2 : 0);
    // A page without the heading gives its lines to the body: with 4 header lines and column
    // headings, 4 + 2 = 6 more.
    const int space = l.bodyLines(number, form) + (heading ? 0 : headingLines);
    const Totals carriedIn = m_state.carried;
    QList<PageLine> body;
    QList<Value> firstRow, lastRow;
    bool placed = false;
    for (;;) {
        // Comes before the check for room, so a page filled to its last line still learns whether
        // anything follows; `done` would otherwise be missed and a page with no body would come
        // after it.
        if (m_state.pending.empty()) {
            if (m_state.rowsEnded)
                break;
            generate();
            continue;
        }
        Block& b = m_state.pending.front();
        const int room = space - static_cast<int>(body.size());
        if (room <= 0 || (b.newPage && !body.isEmpty()))
            break;
        const int size = static_cast<int>(b.lines.size());
        // With space 50 and 45 lines placed, a block of 8 waits for the next page, but one of 60,
        // longer than the whole space, starts here in the last 5.
        if (size > room && !body.isEmpty() && size <= space)
            break;
        if (size > 0) {
            if (!placed) {
                firstRow = b.row;
                // A letter per partner counts its own pages from the one it starts on.
                if (b.newPage)
                    m_state.groupFirstPage = number;
            }
            lastRow = b.row;
            placed = true;
        }
        if (!takeLines(b, body, room))
            break;
        // Reached only when the block's last line is placed, so a split block counts on the page
        // where it ends.
        if (b.carries)
            m_state.carried.add(b.contribution);
        m_state.pending.pop_front();
    }
    if (m_state.pending.empty() && m_state.rowsEnded)
        m_state.done = true;

    // A report without rows still gives one page, with the blank row for its header and footer.
    if (!placed)
        firstRow = lastRow = m_state.hasPrevious ? m_state.previous : m_blank;
    Page page;
    page.number = number;
    const Scope head = scope(&firstRow, &carriedIn, number);
    if (heading) {
        for (const CompiledLine& line : l.pageHeader.lines)
            page.lines << l.render(line, head);
        if (l.hasHeadings())
            page.lines << l.headings();
    }
    const bool carry = l.carries(form);
    if (carry && number > 1)
        page.lines << l.totalsLine(l.carryLabel, carriedIn, false);
    page.lines << body;
    while (page.lines.size() < l.pageLines - l.footerLines(form))
        page.lines << PageLine{};
    if (carry)
        page.lines << (m_state.done ? PageLine{} : l.totalsLine(l.carryLabel, m_state.carried, false));
    const Scope foot = scope(&lastRow, &m_state.carried, number);
    for (const CompiledLine& line : l.pageFooter.lines)
        page.lines << l.render(line, foot);
    // Raised last, since blocks made while this page was filled read it as their page number.
    ++m_state.nextPage;
    return page;
}

} // namespace gk::report
