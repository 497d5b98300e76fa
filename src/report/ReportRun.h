#pragma once

#include "report/CompiledLayout.h"
#include "report/RowSource.h"

#include <QDate>
#include <deque>
#include <memory>
#include <optional>

namespace gk::report {

struct RunOptions {
    Form form = Form::Detailed;
    QDate today; // what today() gives; the caller passes the run's date
    int pageCount = 0; // what `pages` gives; 0 while the count is not known
    // The page header and column headings on the first page only (a printout read as one
    // continuous list); the pages after it give their room to rows.
    bool headingOnce = false;
};

// One printed page: exactly the layout's number of lines.
struct Page {
    int number = 0;
    QList<PageLine> lines;
};

// Lines that belong together on a page: a row's group headers with its detail line, or the
// footers that close groups. `row` is the row the lines were made from.
struct Block {
    QList<PageLine> lines;
    QList<engine::Value> row;
    bool newPage = false;
    bool carries = false;              // the lines hold a detail line counted in carried totals
    QList<engine::Decimal> contribution;
};

// The whole state of a run between two pages. A preview keeps one per page it has passed and
// renders any page again by restoring the one before it and running on.
struct Checkpoint {
    SourcePosition source;
    int nextPage = 1;
    int groupFirstPage = 1; // where the group that began on a new page began
    bool rowsEnded = false;
    bool done = false;
    bool hasPrevious = false;
    QList<engine::Value> previous;
    QList<engine::Value> groupKeys;
    QList<Totals> groupTotals;
    Totals reportTotals;
    Totals carried;
    std::deque<Block> pending;
};

// Lays out a report page by page while it pulls rows from its source: it reads only as many
// rows as the next page needs (and one more, to see a group end).
class ReportRun {
public:
    ReportRun(std::shared_ptr<const CompiledLayout> layout, RowSource& source, RunOptions options);

    // The next page, or nothing after the last. Throws ReportError for a fault in the layout's
    // expressions (naming the file and line), EngineError for the data's.
    std::optional<Page> nextPage();
    bool finished() const { return m_state.done; }

    // Lays out every page once to count them, then stands where it stood, so that the pages
    // laid out next print "of N" (printing, PDF). Returns the count.
    int numberPages();
    void setPageCount(int pages) { m_options.pageCount = pages; }

    Checkpoint checkpoint() const;
    void restore(const Checkpoint& checkpoint);

    const CompiledLayout& layout() const { return *m_layout; }
    const RunOptions& options() const { return m_options; }

private:
    Page buildPage();
    void generate();
    void onRow(const QList<engine::Value>& row);
    void closeGroups(int fromLevel);
    Scope scope(const QList<engine::Value>* row, const Totals* totals, int page) const;
    void addBand(Block& block, const CompiledBand& band, const QList<engine::Value>* row, const Totals* totals);
    bool takeLines(Block& block, QList<PageLine>& body, int space);

    std::shared_ptr<const CompiledLayout> m_layout;
    RowSource& m_source;
    RunOptions m_options;
    Checkpoint m_state;
    QList<engine::Value> m_blank;
};

} // namespace gk::report
