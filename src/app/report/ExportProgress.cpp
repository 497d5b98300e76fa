#include "app/report/ExportProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app::reports {

namespace {

std::function<void(ExportProgress&)>& observer()
{
    static std::function<void(ExportProgress&)> o;
    return o;
}

} // namespace

void ExportProgress::setObserver(std::function<void(ExportProgress&)> o)
{
    observer() = std::move(o);
}

ExportProgress::ExportProgress(const QString& title, std::int64_t total, QWidget* parent)
    : QDialog(parent), m_total(total)
{
    setObjectName(QStringLiteral("ExportProgress"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* box = new QVBoxLayout(this);
    m_label = new QLabel(QStringLiteral("Izvoženih vrstic: 0"));
    m_label->setObjectName(QStringLiteral("rows"));
    box->addWidget(m_label);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("bar"));
    // The bar counts in thousandths: a million rows do not fit a progress bar's int range
    // on every platform's style without flicker, and a thousandth is finer than the eye.
    m_bar->setRange(0, total > 0 ? 1000 : 0);
    m_bar->setMinimumWidth(320);
    box->addWidget(m_bar);
    auto* stop = new QPushButton(QStringLiteral("&Prekini"));
    stop->setObjectName(QStringLiteral("stop"));
    connect(stop, &QPushButton::clicked, this, [this] { m_stopped = true; });
    box->addWidget(stop, 0, Qt::AlignHCenter);
    // Closing the window or Esc stops the export too; the window closes when the export ends.
    connect(this, &QDialog::rejected, this, [this] { m_stopped = true; });
    m_clock.start();
}

bool ExportProgress::step(std::int64_t rows)
{
    if (m_clock.elapsed() < 100 && isVisible())
        return !m_stopped;
    m_clock.restart();
    if (!isVisible())
        show();
    m_label->setText(QStringLiteral("Izvoženih vrstic: %1").arg(QLocale().toString(static_cast<qlonglong>(rows))));
    if (m_total > 0)
        m_bar->setValue(static_cast<int>(std::min<std::int64_t>(1000, rows * 1000 / m_total)));
    QCoreApplication::processEvents();
    if (observer())
        observer()(*this);
    return !m_stopped;
}

} // namespace gk::app::reports
