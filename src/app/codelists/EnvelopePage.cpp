/*
 * Shows the partners in an editable grid and turns header clicks into a new order or a reversal of
 * the marks. Rows come from the reading cursor through a CursorTableModel into the EnvelopeModel
 * that the grid shows, while writes go out through a second cursor. After a new order or a
 * reversal the model is reloaded, because the grid would otherwise keep showing what was read
 * before.
 */
#include "app/codelists/EnvelopePage.h"

#include "app/codelists/EnvelopeModel.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/Grid.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/Prompter.h"
#include "domain/codelists/PartnerRules.h"
#include "engine/Cursor.h"
#include "engine/Error.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace gk::app {

namespace {

QList<GridColumn> envelopeColumns()
{
    // The positions count: ZiroColumn is 5, IzbiraColumn is 6, and the cases in orderOfColumn
    // count along this list, so a column inserted here shifts them all.
    return {{QStringLiteral("sif_pp"), QStringLiteral("Šifra")},    {QStringLiteral("naz_pp"), QStringLiteral("Naziv")},
            {QStringLiteral("nas_pp"), QStringLiteral("Naslov")},   {QStringLiteral("posta_pp"), QStringLiteral("Pošta")},
            {QStringLiteral("kraj_pp"), QStringLiteral("Mesto")},   {QStringLiteral("ziro_pp"), QString()},
            {QStringLiteral("izbira_pp"), QStringLiteral("Izbira_pp")}};
}

// The order each header orders by; empty where a header orders nothing.
QString orderOfColumn(int section)
{
    switch (section) {
    case 0:
        return QStringLiteral("sif_pp");
    case 1:
        return QStringLiteral("naz_pp");
    case 2:
        return QStringLiteral("nas_pp");
    case 4:
        return QStringLiteral("kraj_pp");
    default:
        return {};
    }
}

} // namespace

EnvelopePage::EnvelopePage(engine::Cursor& rows, engine::Cursor& writer, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_rows(rows), m_writer(writer), m_prompter(prompter)
{
    auto* layout = new QVBoxLayout(this);
    m_grid = new Grid(this);
    m_grid->setObjectName(QStringLiteral("kuverte"));
    // The source comes before the model, which takes it by reference; both are children of the
    // page.
    m_source = new CursorTableModel(m_rows, envelopeColumns(), this);
    m_model = new EnvelopeModel(*m_source, m_writer, m_prompter, this);
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &EnvelopePage::headerClicked);
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_preview = new QPushButton(QStringLiteral("Pregled"), this);
    m_print = new QPushButton(QStringLiteral("Tisk"), this);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_print);
    layout->addLayout(buttons);

    // The page works while the form browses; the form's states do not switch it.
    for (QWidget* w : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_print)})
        keepStateOnSwitch(w);
}

void EnvelopePage::headerClicked(int section)
{
    // This runs from a Qt signal, through which an exception must not pass, so an engine error
    // from ordering, reversing or reloading ends here as a message.
    try {
        // Tested before the order is looked up: section 5 has none and would end as a click
        // without effect.
        if (section == EnvelopeModel::ZiroColumn) {
            reverseMarks();
            return;
        }
        const QString order = orderOfColumn(section);
        if (order.isEmpty())
            return;
        // The order is set first, so that the reload reads the rows in it.
        m_rows.setOrder(order);
        m_model->reload();
    } catch (const engine::EngineError& e) {
        m_prompter.message(QStringLiteral("Napaka"), e.message(), Icon::Stop);
    }
}

void EnvelopePage::reverseMarks()
{
    domain::reverseSelectionMarks(m_writer);
    m_model->reload();
}

void EnvelopePage::reload()
{
    m_model->reload();
}

void EnvelopePage::setFormEditing(bool editing)
{
    m_grid->setEnabled(!editing);
}

} // namespace gk::app
