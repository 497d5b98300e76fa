/*
 * Serves the trail to a table view 200 rows at a time. load() opens a new query and takes the
 * first page; the view then calls canFetchMore() and fetchMore() as it scrolls, and each page is
 * appended to m_rows, from which data() answers without reading the source. Between pages the
 * source is paused, and m_ended stops further reading once a page comes back short.
 */
#include "app/audit/TrailModel.h"

#include "app/audit/TrailQuery.h"
#include "domain/common/DisplayFormat.h"
#include "report/QuerySource.h"

#include <QDateTime>

namespace gk::app {

namespace {

constexpr int PageRows = 200;

} // namespace

TrailModel::TrailModel(QObject* parent) : QAbstractTableModel(parent) {}

TrailModel::~TrailModel() = default;

void TrailModel::load(engine::Connection& connection, const engine::Condition& condition)
{
    beginResetModel();
    m_rows.clear();
    // Replaced inside the reset, so the view cannot ask for rows of the old query while m_rows is
    // already empty.
    m_source = std::make_unique<report::QuerySource>(connection, trailQuery(), condition);
    m_ended = false;
    endResetModel();
    fetchMore({});
}

int TrailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Cells are found by position, so the order of the query's columns has to match the Column
    // enum.
    const engine::Value& v = m_rows.at(index.row()).at(index.column());
    // The changes of a long row do not fit their column: the whole text shows on the pointer.
    if (role == Qt::ToolTipRole)
        return index.column() == Spremembe ? QVariant(v.toText()) : QVariant();
    if (index.column() == Cas) {
        const QDateTime at = QDateTime::fromString(v.toText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return domain::formatDate(at.date()) + u' ' + at.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (index.column() == Zapis)
        return QString::number(v.toInteger());
    return v.toText().trimmed();
}

QVariant TrailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList captions{"Čas", "Uporabnik", "Postaja", "Tabela", "Zapis", "Operacija", "Dokument",
                                      "Spremembe"};
    return captions.value(section);
}

bool TrailModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_ended;
}

void TrailModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_ended || !m_source)
        return;
    QList<QList<engine::Value>> page;
    while (page.size() < PageRows && m_source->next())
        page << m_source->row();
    // A short page means the source has run out. With exactly 400 entries the second page is still
    // full, so a third, empty fetch is what sets m_ended.
    m_ended = page.size() < PageRows;
    m_source->pause();
    // An empty page must not reach beginInsertRows(), whose last row would then lie before its
    // first.
    if (page.isEmpty())
        return;
    // The range includes its last row: 200 rows held and 50 read announce rows 200 to 249.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    m_rows << page;
    endInsertRows();
}

} // namespace gk::app
