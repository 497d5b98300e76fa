/*
 * Asks for a record number and moves the caller's cursor there. The jump button runs jump()
 * through the action guard; jump() reads the number and leaves the choice between the last row and
 * a numbered record to goToRecordNumber(), which works without the dialog too. The cursor is held
 * by reference, so it has to outlive the dialog.
 */
#include "app/framework/Mpgoto.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "engine/Cursor.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace gk::app {

// With 50 records, 50 or 800 goes to the last row in the current order, while 49 asks for record
// 49 itself. In an empty table every number from 0 up takes the first branch and counts as Moved.
GotoOutcome goToRecordNumber(engine::Cursor& cursor, std::int64_t number)
{
    if (number >= cursor.recordCount()) {
        cursor.last();
        return GotoOutcome::Moved;
    }
    return cursor.gotoRecord(number) ? GotoOutcome::Moved : GotoOutcome::NotShown;
}

Mpgoto::Mpgoto(engine::Cursor& cursor, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_cursor(cursor), m_prompter(prompter)
{
    setObjectName(QStringLiteral("MPGOTO"));
    setWindowTitle(QStringLiteral("Skoči na"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    setModal(true);

    // A spin box of integers stops at 2^31 - 1; ten digits need the double one, without decimals.
    m_number = new QDoubleSpinBox(this);
    m_number->setDecimals(0);
    m_number->setRange(1, MaxNumber);
    m_number->setValue(1);
    m_skoci = new QPushButton(QStringLiteral("&Skoči"), this);
    m_prekini = new QPushButton(QStringLiteral("&Prekini"), this);
    m_skoci->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Skoči na zapis št."), this));
    row->addWidget(m_number);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_skoci);
    buttons->addWidget(m_prekini);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    // The caller's transactions are not this dialog's to roll back: nothing to name.
    onAction(m_skoci, &QPushButton::clicked, this, m_prompter, nullptr, &Mpgoto::jump);
    connect(m_prekini, &QPushButton::clicked, this, &QDialog::reject);
}

std::int64_t Mpgoto::number() const
{
    // Rounded rather than cut off, because the field holds a double; ten-digit whole numbers are
    // exact in that type.
    return static_cast<std::int64_t>(std::llround(m_number->value()));
}

void Mpgoto::setNumber(std::int64_t number)
{
    // The spin box clamps to its range, so 0 becomes 1.
    m_number->setValue(static_cast<double>(number));
}

void Mpgoto::jump()
{
    m_number->interpretText(); // what is typed and not yet confirmed counts
    const std::int64_t n = number();
    // A record that cannot be shown brings a message, and the dialog then closes just as after a
    // successful jump.
    if (goToRecordNumber(m_cursor, n) == GotoOutcome::NotShown)
        m_prompter.message(QStringLiteral("Skoči na"),
                           QStringLiteral("Zapis št. %1 je brisan ali ni med prikazanimi zapisi.").arg(n),
                           Icon::Information);
    accept();
}

} // namespace gk::app
