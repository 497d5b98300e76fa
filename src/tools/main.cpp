#include "engine/Error.h"
#include "report/ReportError.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <memory>

// gk-orodja: the administrator's tool, running the program's operations without a window.

namespace {

using namespace gk::tools;

int dispatch(const Arguments& args, QTextStream& out)
{
    if (args.command == QStringLiteral("namesti"))
        return createInstallationCommand(args, out);
    if (args.command == QStringLiteral("prenos-na-streznik"))
        return moveToServer(args, out);
    if (args.command == QStringLiteral("prenos-s-streznika"))
        return moveFromServer(args, out);
    ToolSession s(args);
    const QString& c = args.command;
    if (c == QStringLiteral("knjizi"))
        return postCsv(s, args, out);
    if (c == QStringLiteral("sumiraj"))
        return recompute(s, out);
    if (c == QStringLiteral("preveri"))
        return checkPostingsCommand(s, out);
    if (c == QStringLiteral("prenos-leta"))
        return yearEnd(s, out);
    if (c == QStringLiteral("reindeksiraj"))
        return reindex(s, out);
    if (c == QStringLiteral("shrani"))
        return backup(s, args, out);
    if (c == QStringLiteral("restavriraj"))
        return restore(s, args, out);
    if (c == QStringLiteral("uvozi"))
        return importTransfer(s, args, out);
    if (c == QStringLiteral("obresti"))
        return interest(s, args, out);
    if (c == QStringLiteral("porocilo"))
        return runReport(s, args, out);
    throw Refused{QStringLiteral("Neznan ukaz %1\n").arg(c) + usageText(), 2};
}

} // namespace

int main(int argc, char** argv)
{
    // Reports draw their PDF with the program's fonts, which need a GUI application; no
    // display is needed for that.
    bool reports = false;
    for (int i = 1; i < argc; ++i)
        reports = reports || QByteArray(argv[i]) == "porocilo";
    if (reports && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        reports ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);

    // The books are Slovenian whatever the account that runs the tool: amounts and dates in
    // files and messages read and print as the program shows them (1.234,56, 31.03.2024).
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        return dispatch(parseArguments(QCoreApplication::arguments()), out);
    } catch (const Refused& r) {
        out.flush();
        err << r.text << '\n';
        return r.code;
    } catch (const gk::engine::EngineError& e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    } catch (const gk::report::ReportError& e) {
        out.flush();
        err << e.text() << '\n';
        return 1;
    }
}
