/*
 * Runs one code search on a workspace and cursor of its own, filtered and ordered before the grid
 * that shows them is built. The grid reports a choice by signal, and the dialog then fits the code
 * to its width and accepts. Every other way out wired here rejects and leaves the code blank; the
 * add button also raises a flag for the caller to read.
 */
#include "app/lookups/SearchDialog.h"

#include "app/lookups/CodeListForms.h"
#include "app/lookups/SearchGrid.h"
#include "app/shell/Setit.h"
#include "engine/Workspace.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace gk::app {

// The spec is moved into m_spec first; the initializers after it must read m_spec, since the
// parameter has been emptied by then.
SearchDialog::SearchDialog(SearchSpec searchSpec, const QString& sifrantiPath, int sto_up, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_spec(std::move(searchSpec)),
      m_workspace(std::make_unique<engine::Workspace>(m_spec.name)), m_sifra(m_spec.codeLength, u' ')
{
    setObjectName(m_spec.name);
    setModal(true);
    if (m_spec.clearTypeAhead)
        QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);

    setit(*m_workspace);
    m_workspace->attach(sifrantiPath, QStringLiteral("SIFRANTI"));
    m_cursor = std::make_unique<engine::Cursor>(*m_workspace, QStringLiteral("SIFRANTI"), m_spec.table);
    if (!m_spec.filter.isEmpty())
        m_cursor->setFilter(m_spec.filter);
    m_cursor->setOrder(m_spec.initialTag);

    m_grid = new SearchGrid(*m_cursor, m_spec, this);
    connect(m_grid, &SearchGrid::chosen, this, &SearchDialog::choose);
    m_grid->addButton()->setEnabled(codeListFormAvailable(m_spec.addForm, sto_up));
    connect(m_grid->addButton(), &QPushButton::clicked, this, [this] {
        // Set before reject(), so that the caller finds it when exec() returns.
        m_addRequested = true;
        reject();
    });

    // Without a caption the frame has no close box of its own.
    m_closeBox = new QToolButton(this);
    m_closeBox->setObjectName(QStringLiteral("close"));
    m_closeBox->setText(QStringLiteral("✕"));
    m_closeBox->setAutoRaise(true);
    m_closeBox->setFocusPolicy(Qt::NoFocus);
    connect(m_closeBox, &QToolButton::clicked, this, &QDialog::reject);

    for (const SearchOrder& order : m_spec.orders) {
        if (!order.key)
            continue;
        auto* key = new QShortcut(QKeySequence(order.key), this);
        key->setContext(Qt::WindowShortcut);
        const QString header = order.header;
        // The lambda outlives the loop and so holds its own copy of the heading; with the grid as
        // context, the connection ends when the grid is deleted.
        connect(key, &QShortcut::activated, m_grid, [this, header] { m_grid->clickHeader(header); });
    }

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_closeBox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 6);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    // Every column with its whole heading, and room for a good many rows.
    resize(sizeHint().expandedTo(QSize(720, 420)));
    m_grid->searchBox()->setFocus();
}

// Qt would delete the child grid only in the base destructor, after the members are gone, so it is
// deleted by hand first.
SearchDialog::~SearchDialog()
{
    // The list reads the cursor, and the cursor needs the workspace.
    delete m_grid;
    m_cursor.reset();
    m_workspace.reset();
}

void SearchDialog::choose()
{
    const QString code = m_grid->currentCode();
    if (code.isNull())
        return;
    m_sifra = engine::fitText(code.left(m_spec.codeLength), m_spec.codeLength);
    accept();
}

void SearchDialog::showEvent(QShowEvent* event)
{
    // Placed at show time, when the dialog has its size. Over a 1000 x 800 window at (0, 0), a 720
    // x 420 dialog goes to (499 - 359, 399 - 209) = (140, 190).
    if (QWidget* over = parentWidget() ? parentWidget()->window() : nullptr)
        move(over->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace gk::app
