/*
 * Prepares the ground for benchmarks that open forms and sums up their timings. quietOffscreen()
 * sets the platform and message filter that a later QApplication uses, benchSession() creates the
 * installation and points a session at its databases, and settle() empties the event queue within
 * a timed step.
 */
#include "FormBench.h"

#include "domain/installation/Installation.h"
#include "schema/Files.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <algorithm>

namespace gk::bench {

namespace {

QtMessageHandler standardHandler = nullptr;

// Everything else goes on to the handler that was installed before this one.
void dropSizeHintChatter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        standardHandler(type, context, message);
}

} // namespace

void quietOffscreen()
{
    // A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    standardHandler = qInstallMessageHandler(dropSizeHintChatter);
}

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
}

// The ledger lies in a subfolder named after the current year, the code lists in "common".
app::Session benchSession(const QString& dir)
{
    QDir().mkpath(dir);
    app::Session session;
    session.podaPath = domain::createInstallation(dir, {"ADM", "ADMINISTRATOR", "x"}, true, "1.0.0");
    const QString ledger = QDir(dir).filePath(QString::number(QDate::currentDate().year()));
    session.gkPath = schema::databaseFile(ledger, schema::Database::Gk);
    session.sifrantiPath = schema::databaseFile(QDir(dir).filePath(QStringLiteral("common")), schema::Database::Sifranti);
    session.sto_up = 3;
    session.sif_up = QStringLiteral("ADM");
    return session;
}

double StepTimes::max() const
{
    return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

double StepTimes::median() const
{
    if (ms.isEmpty())
        return 0;
    QList<double> s = ms;
    std::sort(s.begin(), s.end());
    // An even count takes the upper of the two middle values: 1, 2, 3, 4 gives 3. The sort works
    // on a copy, so ms keeps the order of the steps.
    return s[s.size() / 2];
}

} // namespace gk::bench
