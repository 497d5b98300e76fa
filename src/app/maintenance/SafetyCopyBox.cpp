/*
 * Offers, makes and reports the safety copy for forms with an irreversible step. A form calls
 * copyBefore, goes on only when that returns true, and calls tellWhere after its step. The stored
 * folder links the two calls: it is filled only by a successful copy, so tellWhere stays silent
 * when none was made. The free-space probe is shared by all boxes of the program.
 */
#include "app/maintenance/SafetyCopyBox.h"

#include "app/framework/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace gk::app {

namespace {

constexpr int BarSteps = 1000;

// Handed out by reference so that setFreeSpace can replace the one probe; it starts as the
// system's on first use.
domain::FreeSpace& freeSpaceProbe()
{
    static domain::FreeSpace probe = domain::systemFreeSpace;
    return probe;
}

} // namespace

void SafetyCopyBox::setFreeSpace(domain::FreeSpace freeSpace)
{
    // An empty function brings the system probe back, so the stored one can always be called.
    freeSpaceProbe() = freeSpace ? std::move(freeSpace) : domain::FreeSpace(domain::systemFreeSpace);
}

SafetyCopyBox::SafetyCopyBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("varnostna_kopija"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tick = new QCheckBox(QStringLiteral("Naredi &varnostno kopijo"), this);
    m_tick->setChecked(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, BarSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_where = new QLabel(this);
    m_where->setWordWrap(true);
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the folder on a line of its own from the start: the form does not grow later.
    m_where->setMinimumHeight(2 * m_where->fontMetrics().lineSpacing());
    setMinimumWidth(460);
    layout->addWidget(m_tick);
    layout->addWidget(m_bar);
    layout->addWidget(m_where);
}

bool SafetyCopyBox::copyBefore(Prompter& prompter, const domain::SafetyCopyRequest& request)
{
    // Cleared before the tick is looked at; otherwise a run without a copy would report the folder
    // of an earlier one.
    m_folder.clear();
    m_where->clear();
    if (!m_tick->isChecked())
        return true;
    m_bar->setValue(0);
    const domain::SafetyCopyResult result = domain::makeSafetyCopy(request, [this](qint64 done, qint64 total) {
        // At 300 of 1200 the bar shows 300 * 1000 / 1200 = 250. Multiplying first matters, since
        // 300 / 1200 in whole numbers is 0. A total of zero shows a full bar instead of dividing
        // by it.
        m_bar->setValue(total > 0 ? static_cast<int>(done * BarSteps / total) : BarSteps);
        // Only painting: the form's buttons must not run a second step meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }, freeSpaceProbe());
    if (!result.ok()) {
        m_bar->setValue(0);
        m_where->setText(QStringLiteral("Varnostna kopija ni narejena."));
        prompter.message(QStringLiteral("Napaka"), result.refusal->text, Icon::Stop);
        return false;
    }
    m_folder = result.folder;
    m_where->setText(QStringLiteral("Varnostna kopija je v mapi %1").arg(QDir::toNativeSeparators(m_folder)));
    return true;
}

void SafetyCopyBox::tellWhere(Prompter& prompter, const QString& title) const
{
    if (!m_folder.isEmpty())
        prompter.message(title, m_where->text(), Icon::Information);
}

} // namespace gk::app
