#include "app/shell/LockWaitIndicator.h"

#include <QApplication>
#include <QLabel>

namespace gk::app {

LockWaitIndicator::~LockWaitIndicator()
{
    delete m_label;
}

void LockWaitIndicator::waitStarted()
{
    if (!m_label) {
        m_label = new QLabel(QStringLiteral("Čakam, da druga delovna postaja sprosti tabelo ..."), m_parent,
                             Qt::ToolTip | Qt::FramelessWindowHint);
        m_label->setMargin(12);
        m_label->setFrameStyle(QFrame::Box);
    }
    m_label->adjustSize();
    if (m_parent)
        m_label->move(m_parent->geometry().center() - m_label->rect().center());
    m_label->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LockWaitIndicator::waiting(int)
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LockWaitIndicator::waitEnded()
{
    if (m_label)
        m_label->hide();
}

} // namespace gk::app
