#include "report/PagedReport.h"

// Starts are kept for every page while a report is short; past MaxStarts pages only every
// second one of them is kept, then every fourth, and so on, so that a report of a million lines
// holds a few hundred states whatever page the user asks for, and reaching a page lays out at
// most `stride` pages from the start before it.

namespace gk::report {

namespace {

constexpr int MaxStarts = 512;

} // namespace

PagedReport::PagedReport(std::shared_ptr<const CompiledLayout> layout, std::unique_ptr<RowSource> source,
                         RunOptions options)
    : m_layout(layout), m_source(std::move(source)), m_run(std::move(layout), *m_source, std::move(options))
{
    m_starts.push_back({1, m_run.checkpoint()});
}

void PagedReport::noteStart(int page)
{
    // `page` is the page about to be laid out; its start is kept when it falls on the stride.
    if (page <= m_starts.back().page || (page - 1) % m_stride != 0)
        return;
    m_starts.push_back({page, m_run.checkpoint()});
    if (static_cast<int>(m_starts.size()) <= MaxStarts)
        return;
    m_stride *= 2;
    std::vector<Start> kept;
    kept.reserve(m_starts.size() / 2 + 1);
    for (Start& s : m_starts)
        if ((s.page - 1) % m_stride == 0)
            kept.push_back(std::move(s));
    m_starts = std::move(kept);
}

const Page* PagedReport::page(int number)
{
    if (number < 1)
        return nullptr;
    if (m_current && m_current->number == number)
        return &*m_current;
    if (m_pageCount > 0 && number > m_pageCount)
        return nullptr;
    auto start = m_starts.begin();
    for (auto it = m_starts.begin(); it != m_starts.end() && it->page <= number; ++it)
        start = it;
    m_run.restore(start->state);
    for (int p = start->page;; ++p) {
        noteStart(p);
        const Checkpoint before = m_run.checkpoint();
        std::optional<Page> page = m_run.nextPage();
        if (!page) {
            m_pageCount = p - 1;
            m_run.setPageCount(m_pageCount);
            m_source->pause();
            return nullptr;
        }
        if (m_run.finished() && m_pageCount == 0) {
            // From now on every page knows the count; the last one is laid out again with it.
            m_pageCount = p;
            m_run.setPageCount(p);
            m_run.restore(before);
            page = m_run.nextPage();
        }
        if (p == number || m_run.finished()) {
            m_source->pause();
            if (p != number)
                return nullptr;
            m_current = std::move(page);
            return &*m_current;
        }
    }
}

void PagedReport::everyPage(const std::function<void(const Page&)>& sink)
{
    m_run.restore(m_starts.front().state);
    if (m_pageCount == 0) {
        m_pageCount = m_run.numberPages();
        m_current.reset();
    }
    for (int p = 1;; ++p) {
        noteStart(p);
        std::optional<Page> page = m_run.nextPage();
        if (!page)
            break;
        sink(*page);
        if (m_run.finished()) {
            m_pageCount = p;
            break;
        }
    }
    m_source->pause();
}

} // namespace gk::report
