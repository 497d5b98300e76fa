/*
 * Builds the about dialog in its constructor, paints its logo with QPainter and places itself when
 * shown. The version is kept in the read-only field alone, so version() reads it back from there.
 * logo() is static and needs no dialog, just a running GUI application, since it paints on a
 * QPixmap.
 */
#include "app/shell/Gkvizi.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace gk::app {

namespace {

// Makes the text selectable with the mouse, so that a contact line can be copied out of the box.
QLabel* line(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

Gkvizi::Gkvizi(const QString& version, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GKVIZI"));
    setWindowTitle(QStringLiteral("Glavna knjiga"));
    // CustomizeWindowHint drops the default title bar buttons, so just the hints listed here
    // apply.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("logo"));
    picture->setPixmap(logo(96));

    auto* title = new QLabel(QStringLiteral("Glavna knjiga"), this);
    title->setObjectName(QStringLiteral("title"));
    // Scaled from the dialog's own font, so the title follows the desktop's setting: 10 points
    // become 18.
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    title->setFont(big);

    auto* notice = new QLabel(QString(), this);
    notice->setObjectName(QStringLiteral("notice"));

    m_version = new QLineEdit(version, this);
    m_version->setObjectName(QStringLiteral("verzija"));
    m_version->setReadOnly(true);

    auto* ok = new QPushButton(QStringLiteral("V redu"), this);
    ok->setObjectName(QStringLiteral("vredu"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(title, 0, 1, 1, 2);
    grid->addWidget(notice, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Verzija:"), this), 2, 1);
    grid->addWidget(m_version, 2, 2);
    grid->addWidget(line(QStringLiteral("© 2004 Računalniške storitve Kranjc d.o.o. Vse pravice pridržane."), this),
                    3, 0, 1, 3);
    grid->addWidget(line(QStringLiteral("Računalniške storitve Kranjc d.o.o., Kranj"), this), 4, 0, 1, 3);
    grid->addWidget(line(QStringLiteral("Elektronski naslov: info@rs-kranjc.example"), this), 5, 0, 1, 3);
    grid->addWidget(line(QStringLiteral("Internet: www.rs-kranjc.example"), this), 6, 0, 1, 3);
    grid->addWidget(line(QStringLiteral("Telefon: 04 555 01 23"), this), 7, 0, 1, 3);
    grid->addWidget(ok, 8, 0, 1, 3, Qt::AlignHCenter);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QString Gkvizi::version() const
{
    return m_version->text();
}

QPixmap Gkvizi::logo(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; without this fill the corners outside the rounded square
    // would show it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A ledger's open book in the maker's blue, with the balance lines across its pages.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 70, 140));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.12, s * 0.12);
    p.setBrush(Qt::white);
    // Coordinates are fractions of the size, so the drawing scales: at 96 the book's spine lies at
    // x = 48.
    QPainterPath left;
    left.moveTo(s * 0.50, s * 0.30);
    left.cubicTo(s * 0.38, s * 0.22, s * 0.24, s * 0.22, s * 0.14, s * 0.26);
    left.lineTo(s * 0.14, s * 0.76);
    left.cubicTo(s * 0.24, s * 0.72, s * 0.38, s * 0.72, s * 0.50, s * 0.80);
    left.closeSubpath();
    p.drawPath(left);
    p.save();
    // Mirrors the left page into the right one: x becomes s - x, so the outer edge at 0.14 s lands
    // at 0.86 s. The restore below is needed, or the lines would be mirrored too.
    p.translate(s, 0);
    p.scale(-1, 1);
    p.drawPath(left);
    p.restore();
    p.setPen(QPen(QColor(0, 70, 140), s * 0.025));
    for (int i = 0; i < 4; ++i) {
        const qreal y = s * (0.38 + 0.09 * i);
        p.drawLine(QPointF(s * 0.20, y), QPointF(s * 0.44, y));
        p.drawLine(QPointF(s * 0.56, y), QPointF(s * 0.80, y));
    }
    p.setPen(QPen(QColor(230, 170, 0), s * 0.035));
    p.drawLine(QPointF(s * 0.50, s * 0.30), QPointF(s * 0.50, s * 0.80));
    return pixmap;
}

// Centres on the parent's frame if the parent is visible, else on the screen's free area; with
// neither, the rectangle is invalid and the position stays.
void Gkvizi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const QRect area = parentWidget() && parentWidget()->isVisible() ? parentWidget()->frameGeometry()
                       : screen()                                     ? screen()->availableGeometry()
                                                                      : QRect();
    if (area.isValid()) {
        QRect frame = frameGeometry();
        // Works on the frame, title bar included, because move() takes the frame's corner and not
        // the content's.
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

} // namespace gk::app
