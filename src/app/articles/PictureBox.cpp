/*
 * Scales a picture file into a framed square label and reports a left click on it through a
 * signal. An empty path or an unreadable file blanks the label.
 */
#include "app/articles/PictureBox.h"

#include <QMouseEvent>
#include <QPixmap>

namespace gk::app {

PictureBox::PictureBox(int side, const QString& tip, QWidget* parent) : QLabel(parent), m_side(side)
{
    setToolTip(tip);
    // The frame takes one pixel on each edge: a side of 100 needs 102.
    setFixedSize(side + 2, side + 2);
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignCenter);
}

void PictureBox::showPicture(const QString& path)
{
    m_path = path.trimmed();
    const QPixmap picture(m_path);
    if (m_path.isEmpty() || picture.isNull()) {
        clear();
        return;
    }
    setPixmap(picture.scaled(m_side, m_side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace gk::app
