/*
 * Keeps the names of prepared statements by their SQL text, counts the statements using each, and
 * decides which names the caller must let go on the server. A statement calls take(), then add()
 * if that gave nothing, and release() once at its end. Nothing here talks to the server.
 */
#include "engine/server/PreparedCache.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace gk::engine::server {

std::string PreparedCache::take(const std::string& sql)
{
    const auto it = m_entries.find(sql);
    if (it == m_entries.end())
        return {};
    ++it->second.users;
    it->second.used = ++m_clock;
    return it->second.name;
}

void PreparedCache::add(const std::string& sql, const std::string& name)
{
    // When two statements prepared the same text, the first name stays; release() hands the second
    // back.
    if (!keepable(sql) || m_entries.count(sql))
        return; // released as the statement's own
    m_entries.emplace(sql, Entry{name, 1, ++m_clock});
}

std::vector<std::string> PreparedCache::release(const std::string& sql, const std::string& name)
{
    const auto it = m_entries.find(sql);
    // Not kept, cleared meanwhile, or kept under another name: the name was this statement's own
    // and goes now.
    if (it == m_entries.end() || it->second.name != name)
        return {name};
    --it->second.users;
    it->second.used = ++m_clock;
    return m_entries.size() > Capacity ? evicted() : std::vector<std::string>{};
}

std::vector<std::string> PreparedCache::evicted()
{
    // The least recently used unused quarter goes at once, so that a full cache does not let
    // go of one statement at every release.
    std::vector<std::pair<std::uint64_t, std::string>> unused;
    for (const auto& [sql, entry] : m_entries)
        if (entry.users == 0)
            unused.emplace_back(entry.used, sql);
    std::sort(unused.begin(), unused.end());
    // At most 32 of 128 go. With 129 entries, 40 of them unused, the 32 oldest leave and 97 stay.
    unused.resize(std::min(unused.size(), std::max<std::size_t>(1, Capacity / 4)));
    std::vector<std::string> names;
    for (const auto& [used, sql] : unused) {
        names.push_back(m_entries.at(sql).name);
        m_entries.erase(sql);
    }
    return names;
}

std::vector<std::string> PreparedCache::clear()
{
    std::vector<std::string> names;
    for (const auto& [sql, entry] : m_entries)
        if (entry.users == 0)
            names.push_back(entry.name);
    // Entries in use go too; their later release() finds none and returns the name.
    m_entries.clear();
    return names;
}

bool PreparedCache::keepable(const std::string& sql)
{
    // Matches SELECT *, t.* and a, * but not count(*).
    static const QRegularExpression star(QStringLiteral("(?:\\bSELECT|\\bDISTINCT|,|\\.)\\s*\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !star.match(QString::fromStdString(sql)).hasMatch();
}

} // namespace gk::engine::server
