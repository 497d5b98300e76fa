// The year-end transfer in a process of its own, so that a test can kill it between two steps.
// Argument: the GK database. Prints "step <n>" after each step and waits for a line on stdin
// before it goes on; exit code 0 when the transfer was done.

#include "../../engine/TestServer.h"
#include "domain/yearend/YearEnd.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace gk;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    try {
        // On the storage of the test that started it.
        if (test::onServer())
            if (const auto address = test::testServerAddress())
                engine::Storage::setCurrent(engine::Storage::onServer(*address));
        engine::Workspace ws(QStringLiteral("Saldiranje"));
        ws.attach(QString::fromLocal8Bit(argv[1]), QStringLiteral("GK"));
        domain::transferToNewPeriod(ws, QDate(2026, 1, 5), [](int step) {
            std::printf("step %d\n", step);
            std::fflush(stdout);
            std::string go;
            std::getline(std::cin, go);
        });
    } catch (const engine::EngineError& e) {
        std::printf("error %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
