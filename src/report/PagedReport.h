#pragma once

#include "report/ReportRun.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gk::report {

// Pages on demand for a preview: page n is laid out only when asked for. The state at the
// start of pages passed is kept (a source position and the running totals, no rows): of every
// page in a short report, of every stride-th page in a long one, with at most a few hundred
// kept, so going to a page restores the nearest start before it and lays out from there, and
// memory stays flat however long the report. Between pages the source holds nothing open.
class PagedReport {
public:
    PagedReport(std::shared_ptr<const CompiledLayout> layout, std::unique_ptr<RowSource> source, RunOptions options);

    // The page, or null when the report has fewer pages. Throws ReportError / EngineError.
    const Page* page(int number);
    // The number of pages once the last one has been laid out; 0 while it is not known.
    int pageCount() const { return m_pageCount; }
    bool isLast(int number) const { return m_pageCount > 0 && number >= m_pageCount; }
    // Lays out every page from the first, in order (printing, PDF). Known starts are kept.
    void everyPage(const std::function<void(const Page&)>& sink);

    const CompiledLayout& layout() const { return *m_layout; }
    RowSource& source() { return *m_source; }
    const RunOptions& options() const { return m_run.options(); }
    // How many page starts are kept (bounded, whatever the length of the report).
    int startsKept() const { return static_cast<int>(m_starts.size()); }

private:
    std::shared_ptr<const CompiledLayout> m_layout;
    std::unique_ptr<RowSource> m_source;
    ReportRun m_run;
    struct Start {
        int page = 1; // the page this is the state before
        Checkpoint state;
    };
    void noteStart(int page);

    std::vector<Start> m_starts; // ascending by page, the first page's always kept
    int m_stride = 1;
    std::optional<Page> m_current;
    int m_pageCount = 0;
};

} // namespace gk::report
