#include "report/PagedReport.h"

namespace gk::report {

PagedReport::PagedReport(std::shared_ptr<const CompiledLayout> layout, std::unique_ptr<RowSource> source,
                         RunOptions options)
    : m_layout(layout), m_source(std::move(source)), m_run(std::move(layout), *m_source, std::move(options))
{
    m_starts.push_back(m_run.checkpoint());
}

const Page* PagedReport::page(int number)
{
    if (number < 1)
        return nullptr;
    if (m_current && m_current->number == number)
        return &*m_current;
    if (m_pageCount > 0 && number > m_pageCount)
        return nullptr;
    const int from = std::min(number, static_cast<int>(m_starts.size()));
    m_run.restore(m_starts[static_cast<size_t>(from - 1)]);
    for (int p = from;; ++p) {
        std::optional<Page> page = m_run.nextPage();
        if (!page) {
            m_pageCount = p - 1;
            m_run.setPageCount(m_pageCount);
            m_source->pause();
            return nullptr;
        }
        if (static_cast<int>(m_starts.size()) == p)
            m_starts.push_back(m_run.checkpoint());
        if (m_run.finished() && m_pageCount == 0) {
            // From now on every page knows the count; the last one is laid out again with it.
            m_pageCount = p;
            m_run.setPageCount(p);
            m_run.restore(m_starts[static_cast<size_t>(p - 1)]);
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
    m_run.restore(m_starts.front());
    if (m_pageCount == 0) {
        m_pageCount = m_run.numberPages();
        m_current.reset();
    }
    for (int p = 1;; ++p) {
        std::optional<Page> page = m_run.nextPage();
        if (!page)
            break;
        if (static_cast<int>(m_starts.size()) == p)
            m_starts.push_back(m_run.checkpoint());
        sink(*page);
        if (m_run.finished()) {
            m_pageCount = p;
            break;
        }
    }
    m_source->pause();
}

} // namespace gk::report
