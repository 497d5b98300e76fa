/*
 * Shows an application-modal notice while one database upgrade runs on the calling thread, then
 * turns the upgrade's report into messages and a success flag. The static run() is the usual life
 * of a form: it builds one on the stack, shows and paints it, calls the work, closes it and only
 * then reports. The kind passed in decides the object name, the stacking and the place on the
 * screen.
 */
#include "app/upgrade/UpgradeForm.h"

#include "app/framework/Prompter.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// Built on first use and shared by the whole program; while it is empty, run() skips it.
std::function<void(UpgradeForm&)>& workingObserver()
{
    static std::function<void(UpgradeForm&)> observer;
    return observer;
}

QString nameOf(UpgradeForm::Kind kind)
{
    switch (kind) {
    case UpgradeForm::Kind::Settings:
        return QStringLiteral("UPGRADE");
    case UpgradeForm::Kind::CodeLists:
        return QStringLiteral("UPGRADE_COMMON");
    case UpgradeForm::Kind::Ledger:
        return QStringLiteral("UPGRADE_GK");
    case UpgradeForm::Kind::VatBooks:
        return QStringLiteral("UPGRADE_KPI");
    }
    return {};
}

} // namespace

UpgradeForm::UpgradeForm(Kind kind, QWidget* parent) : QWidget(parent)
{
    setObjectName(nameOf(kind));
    setWindowTitle(QStringLiteral("Nadgrajevanje"));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (kind == Kind::CodeLists)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Počakaj, nadgrajujem bazo podatkov!!!"), this);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    // The size must be settled before the centring below, which subtracts half of it: a form of
    // 201 by 101 under a screen centre of 960,540 moves to 860,490.
    adjustSize();
    // Before the main window is shown (the settings table's upgrade) the screen is its frame.
    if (kind == Kind::CodeLists || !parent || !parent->isVisible()) {
        const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    } else {
        move(parent->geometry().center() - rect().center());
    }
}

bool UpgradeForm::run(Kind kind, const std::function<schema::UpgradeReport()>& work, Prompter& prompter,
                      QWidget* parent)
{
    UpgradeForm form(kind, parent);
    form.show();
    // Only painting: nothing the user does may start while the tables change.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (workingObserver())
        workingObserver()(form);
    // The work holds this thread until it returns, so the form had to be painted beforehand.
    const schema::UpgradeReport report = work();
    // Closed before the messages, so that a modal notice that may stay on top does not cover them.
    form.close();
    for (const QString& message : report.keyMessages)
        prompter.message(QStringLiteral("Napaka"), message, Icon::Stop);
    if (report.failure)
        prompter.message(QStringLiteral("Napaka"), *report.failure, Icon::Stop);
    return report.ok();
}

void UpgradeForm::setWorkingObserver(std::function<void(UpgradeForm&)> observer)
{
    workingObserver() = std::move(observer);
}

} // namespace gk::app
