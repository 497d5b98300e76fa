/*
 * Paints the toolbar icons in code, so no image files are needed. navigationIcon() prepares a
 * transparent pixmap and draw() picks the shapes for one button, sharing helpers for the arrows,
 * the sheet of paper and the magnifier. Later shapes cover earlier ones, so the order of calls
 * within a case is part of the picture.
 */
#include "app/framework/NavigationIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace gk::app {

namespace {

// The coordinates below are written for a 16 by 16 grid; another size would change the canvas but
// not the shapes.
constexpr int Size = 16;
const QColor Ink(40, 40, 40);
const QColor Paper(250, 250, 250);
const QColor Blue(30, 80, 170);

// `x` is the left edge whichever way the tip points: at 5 the shape spans 5 to 11, with its tip at
// height 8.
void triangle(QPainter& p, bool right, qreal x)
{
    const QPolygonF t = right ? QPolygonF({QPointF(x, 3), QPointF(x + 6, 8), QPointF(x, 13)})
                              : QPolygonF({QPointF(x + 6, 3), QPointF(x, 8), QPointF(x + 6, 13)});
    p.drawPolygon(t);
}

void page(QPainter& p)
{
    p.setBrush(Paper);
    p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)}));
}

// The handle starts near the rim, as 0.7 is about the cosine of 45 degrees. For centre 6.5 and
// radius 4 it runs from 9.3 to 14.1 on both axes. The pen and brush stay changed for the caller.
void magnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Blue, 2));
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.9, radius * 1.9));
}

void draw(QPainter& p, NavButton b)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Blue);
    switch (b) {
    case NavButton::First:
        p.drawRect(3, 3, 1, 10);
        triangle(p, false, 6);
        break;
    case NavButton::Previous:
        triangle(p, false, 5);
        break;
    case NavButton::Next:
        triangle(p, true, 5);
        break;
    case NavButton::Last:
        triangle(p, true, 4);
        p.drawRect(12, 3, 1, 10);
        break;
    case NavButton::Goto:
        magnifier(p, QPointF(6.5, 6.5), 4);
        break;
    case NavButton::New:
        page(p);
        // These two lines draw the folded corner inside the cut edge of the page.
        p.drawLine(10, 1, 10, 4);
        p.drawLine(10, 4, 13, 4);
        break;
    case NavButton::Uredi:
        p.setBrush(QColor(230, 180, 40));
        p.drawPolygon(QPolygonF({QPointF(11, 2), QPointF(14, 5), QPointF(6, 13), QPointF(2, 14), QPointF(3, 10)}));
        break;
    case NavButton::Save:
        p.drawRect(2, 2, 12, 12);
        p.setBrush(Paper);
        p.drawRect(4, 2, 8, 5);
        p.drawRect(5, 10, 6, 4);
        break;
    case NavButton::Delete:
        p.setPen(QPen(QColor(190, 30, 30), 2.5));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    // The braces limit the scope of `arc`; without them the later case labels would jump past its
    // initialisation, which C++ forbids.
    case NavButton::Undo: {
        p.setPen(QPen(Blue, 2));
        // drawPath() would otherwise fill the open curve with blue.
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(4, 7);
        arc.cubicTo(6, 2, 14, 3, 13, 9);
        arc.cubicTo(12, 13, 8, 13, 7, 13);
        p.drawPath(arc);
        p.setPen(QPen(Ink, 1));
        p.setBrush(Blue);
        p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(7, 5), QPointF(3, 10)}));
        break;
    }
    case NavButton::Pregled:
        page(p);
        magnifier(p, QPointF(8, 8), 3);
        break;
    case NavButton::Tisk:
        p.setBrush(Paper);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(150, 150, 150));
        // Covers the lower edge of the first sheet; the second sheet is then drawn over this body.
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Paper);
        p.drawRect(4, 10, 8, 5);
        break;
    }
}

} // namespace

QIcon navigationIcon(NavButton button)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, button);
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace gk::app
