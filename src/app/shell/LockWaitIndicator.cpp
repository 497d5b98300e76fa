/*
 * Keeps a small modal window on screen while a database write retries. waitStarted() resets the
 * state and must come first, waiting() redraws and returns false once the button was pressed, and
 * waitEnded() hides the window for the next wait to reuse. The button merely sets a flag, which
 * the next waiting() call reports.
 */
#include "app/shell/LockWaitIndicator.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace gk::app {

LockWaitIndicator::~LockWaitIndicator()
{
    // The QPointer is null if the parent has already deleted the window, so nothing is deleted
    // twice.
    delete m_window;
}

void LockWaitIndicator::build()
{
    m_window = new QFrame(m_parent, Qt::Dialog | Qt::FramelessWindowHint);
    m_window->setObjectName(QStringLiteral("cakanje"));
    m_window->setFrameStyle(QFrame::Box);
    m_window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QHBoxLayout(m_window);
    layout->setContentsMargins(12, 12, 12, 12);
    m_label = new QLabel(m_window);
    m_abandon = new QPushButton(QStringLiteral("&Prekini"), m_window);
    m_abandon->setToolTip(QStringLiteral("Ne čakaj več: nič ni shranjeno, vneseni podatki ostanejo"));
    layout->addWidget(m_label);
    layout->addWidget(m_abandon);
    QObject::connect(m_abandon, &QPushButton::clicked, m_window, [this] { m_abandoned = true; });
}

void LockWaitIndicator::showElapsed()
{
    const qint64 seconds = m_elapsed.elapsed() / 1000;
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    m_label->setText(QStringLiteral("Čakam, da druga delovna postaja sprosti tabelo ... (%1 s)").arg(seconds));
}

void LockWaitIndicator::waitStarted()
{
    if (!m_window)
        build();
    m_abandoned = false;
    // No elapsed second equals -1, so the text is set even at 0 s.
    m_shownSeconds = -1;
    m_elapsed.start();
    showElapsed();
    m_window->adjustSize();
    if (m_parent)
        m_window->move(m_parent->geometry().center() - m_window->rect().center());
    m_window->show();
    m_abandon->setFocus();
    // The waiting write holds up the event loop, so the window is painted from here.
    QApplication::processEvents();
}

bool LockWaitIndicator::waiting(int)
{
    if (m_window) {
        showElapsed();
        // The window is modal: only its button can be reached while the write waits.
        QApplication::processEvents();
    }
    return !m_abandoned;
}

void LockWaitIndicator::waitEnded()
{
    if (m_window)
        m_window->hide();
}

} // namespace gk::app
