/*
 * Lays out three read-only amounts in a small grid and fills them on request. The amounts are
 * empty until showTotals() is first called, and the balance is shown as passed in, not worked out
 * from the other two.
 */
#include "app/framework/TotalsBox.h"

#include "app/framework/DisplayFormat.h"
#include "engine/Decimal.h"

#include <QGridLayout>
#include <QLabel>

namespace gk::app {

namespace {

QLabel* amountField(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // "999.999.999.999,99" and the frame.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999.999,99")) + 12);
    // Mouse selection lets an amount be copied and gives the label focus by click only, so Tab
    // passes over it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TotalsBox::TotalsBox(QWidget* parent)
    : QWidget(parent), m_debit(amountField(this, "debet")), m_credit(amountField(this, "kredit")),
      m_balance(amountField(this, "saldo"))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // The empty first column takes the spare width, which pushes captions and amounts to the
    // right.
    grid->setColumnStretch(0, 1);
    grid->addWidget(new QLabel(QStringLiteral("SKUPAJ"), this), 0, 1, Qt::AlignRight);
    grid->addWidget(m_debit, 0, 2);
    grid->addWidget(m_credit, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("SALDO"), this), 1, 1, Qt::AlignRight);
    grid->addWidget(m_balance, 1, 2);
}

void TotalsBox::showTotals(const engine::Decimal& debit, const engine::Decimal& credit, const engine::Decimal& balance)
{
    m_debit->setText(formatAmount(debit));
    m_credit->setText(formatAmount(credit));
    m_balance->setText(formatAmount(balance));
}

} // namespace gk::app
