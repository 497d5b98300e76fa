// Another workstation for the engine tests: each mode does one thing through the engine in a
// process of its own and reports every step as one line on stdout.
//
//   batches <db> <plain|nested|buffered> <first-batch>   writes batches until killed
//   hold <db> <table> <shared|exclusive> <window>       holds a table until "stop" or EOF
//   write-hold <db>                                     holds a write transaction until "commit"
//   write-both <db> <second-db>                         one transaction over both, in that order
//   same-process <db> <insert|transaction|store|read>   two windows of one process collide
//   write-one <db>                                      on "go" writes one row, says how long it took
//   audit-writes <db> <station> <count>                 on "go" adds, changes and drops rows as a user

#include "TestServer.h"

#include "engine/AuditTrail.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace gk::engine;

namespace {

const QString Alias = QStringLiteral("GK");
const QString Table = QStringLiteral("PROMGK");

// One write per line: when the process is killed a line is in the pipe whole or not at all.
void say(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3); // the test has gone: nobody to report to
        done += n;
    }
}

// A line from stdin; false on EOF or when `timeoutMs` passes first.
bool readLine(std::string* line, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    line->clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        *line += c;
    }
}

QList<Value> row(std::int64_t zap, const QString& tag, std::int64_t debetCents, std::int64_t kredit)
{
    return {Value::integer(zap), Value(tag),   Value(QDate(2026, 1, 31)), Value("1200"), Decimal(debetCents, 2),
            Value::integer(kredit), Value("paket"), Value(false),             Value("")};
}

// Sizes vary from batch to batch so a half-written batch cannot pass for a whole smaller one.
int batchSize(std::int64_t batch)
{
    return 50 + static_cast<int>((batch * 37) % 151);
}

std::int64_t amount(std::int64_t batch, int i)
{
    return (batch * 7919 + i * 104729) % 100000 + 1;
}

// Each batch's rows carry "B<batch>" and, in kredit, the batch's size; zap_st is batch*1000+i.
// The row with zap_st 0 holds the running totals: debet of all batch rows, kredit their count.
// Rows tagged "X<batch>" belong to a nested level that is always rolled back.
int runBatches(const QString& db, const QString& mode, std::int64_t firstBatch)
{
    Workspace ws(QStringLiteral("Paketi"));
    ws.attach(db, Alias);
    // A tiny page cache makes SQLite write pages into the database file long before the
    // commit, so nearly every kill leaves a file that only the rollback journal can repair.
    if (!ws.connection().onServer())
        ws.connection().exec(QStringLiteral("PRAGMA main.cache_size = 4"));
    Cursor lines(ws, Alias, Table);
    Cursor total(ws, Alias, Table);
    total.setOrder(QStringLiteral("zap_st"));
    if (!total.seek({Value::integer(0)}))
        throw EngineError(QStringLiteral("Vrstice s seštevki ni."));
    const std::int64_t totalRecno = total.recno();
    const bool buffered = mode == QLatin1String("buffered");
    if (buffered)
        lines.setBuffering(Buffering::Table);

    auto addRows = [&](std::int64_t batch, int from, int to, const QString& tag, std::int64_t zapBase) {
        Decimal sum(0, 2);
        for (int i = from; i < to; ++i) {
            lines.appendRow(row(zapBase + i, tag, amount(batch, i), batchSize(batch)));
            sum += Decimal(amount(batch, i), 2);
        }
        return sum;
    };
    auto addToTotal = [&](Cursor& c, const Decimal& sum, int count) {
        if (!c.gotoRecord(totalRecno))
            throw EngineError(QStringLiteral("Vrstica s seštevki je izginila."));
        c.setValue(QStringLiteral("debet"), c.number(QStringLiteral("debet")) + sum);
        c.setValue(QStringLiteral("kredit"), c.number(QStringLiteral("kredit")) + Decimal::fromInteger(count));
    };

    say(QStringLiteral("ready"));
    for (std::int64_t b = firstBatch;; ++b) {
        const int k = batchSize(b);
        const QString tag = QStringLiteral("B%1").arg(b);
        if (mode == QLatin1String("plain")) {
            ws.atomically([&] {
                addToTotal(total, addRows(b, 0, k, tag, b * 1000), k);
                return true;
            });
        } else if (mode == QLatin1String("nested")) {
            ws.begin();
            Decimal sum = addRows(b, 0, k / 2, tag, b * 1000);
            ws.begin();
            sum += addRows(b, k / 2, k, tag, b * 1000);
            addToTotal(total, sum, k);
            ws.commit();
            ws.begin();
            const Decimal dropped = addRows(b, 0, 20, QStringLiteral("X%1").arg(b), b * 1000 + 500);
            addToTotal(total, dropped, 20);
            ws.rollback();
            ws.commit();
        } else if (buffered) {
            const Decimal sum = addRows(b, 0, k, tag, b * 1000);
            addToTotal(lines, sum, k);
            const StoreResult r = lines.store();
            if (!r.ok())
                throw EngineError(r.message);
        } else {
            throw EngineError(QStringLiteral("Neznan način %1.").arg(mode));
        }
        say(QStringLiteral("committed %1").arg(b));
    }
}

int runHold(const QString& db, const QString& table, const QString& use, const QString& window)
{
    Workspace ws(window);
    ws.attach(db, Alias);
    try {
        Cursor c(ws, Alias, table, use == QLatin1String("exclusive") ? Use::Exclusive : Use::Shared);
        say(QStringLiteral("held"));
        std::string line;
        while (readLine(&line, 60000) && line != "stop") {
        }
    } catch (const LockError& e) {
        say(QStringLiteral("refused ") + e.message());
    }
    return 0;
}

int runWriteHold(const QString& db)
{
    Workspace ws(QStringLiteral("Drugi"));
    ws.attach(db, Alias);
    Cursor c(ws, Alias, Table);
    ws.begin();
    c.appendRow(row(900001, QStringLiteral("CHILD"), 100, 0));
    say(QStringLiteral("writing"));
    std::string line;
    // The test tells us when its writer has been seen waiting; the limit only keeps a broken
    // test from hanging.
    const bool told = readLine(&line, 10000) && line == "commit";
    ws.commit();
    say(told ? QStringLiteral("committed") : QStringLiteral("committed without being told"));
    return 0;
}

class SayingObserver : public LockWaitObserver {
public:
    void waitStarted() override { say(QStringLiteral("waiting")); }
    bool waiting(int) override { return true; }
    void waitEnded() override { say(QStringLiteral("waited")); }
};

// Writes one row in a transaction with both databases attached; the transaction takes their
// locks in the order they were attached.
int runWriteBoth(const QString& db, const QString& second)
{
    Workspace ws(QStringLiteral("Drugi"));
    ws.attach(db, Alias);
    ws.attach(second, QStringLiteral("DRUGA"));
    SayingObserver observer;
    ws.connection().setLockWaitObserver(&observer);
    Cursor c(ws, Alias, Table);
    ws.atomically([&] {
        c.appendRow(row(900002, QStringLiteral("BOTH"), 100, 0));
        return true;
    });
    say(QStringLiteral("committed"));
    return 0;
}

// One window holds a write transaction while another window of the same process writes.
int runSameProcess(const QString& db, const QString& what)
{
    Workspace first(QStringLiteral("Temeljnica"));
    first.attach(db, Alias);
    Workspace second(QStringLiteral("Kartica"));
    second.attach(db, Alias);
    Cursor a(first, Alias, Table);
    Cursor b(second, Alias, Table);
    if (what == QLatin1String("store"))
        b.setBuffering(Buffering::Table);

    first.begin();
    a.appendRow(row(1, QStringLiteral("A"), 100, 0));

    auto secondWrites = [&] {
        if (what == QLatin1String("insert")) {
            b.appendRow(row(2, QStringLiteral("B"), 200, 0));
        } else if (what == QLatin1String("transaction")) {
            second.atomically([&] {
                b.appendRow(row(2, QStringLiteral("B"), 200, 0));
                return true;
            });
        } else if (what == QLatin1String("store")) {
            if (!b.hasPendingChanges())
                b.appendRow(row(2, QStringLiteral("B"), 200, 0));
            const StoreResult r = b.store();
            if (!r.ok())
                throw EngineError(r.message);
        } else if (what == QLatin1String("read")) {
            say(QStringLiteral("read %1").arg(b.count()));
            b.appendRow(row(2, QStringLiteral("B"), 200, 0));
        }
    };
    bool wrote = false;
    try {
        secondWrites();
        wrote = what != QLatin1String("read");
        if (wrote)
            say(QStringLiteral("wrote"));
    } catch (const SqlError& e) {
        say(QStringLiteral("SqlError %1 %2").arg(e.code()).arg(e.message()));
    }
    first.commit();
    if (!wrote) {
        // The other window has let go: the same write now goes through.
        secondWrites();
        say(QStringLiteral("retried"));
    }
    return 0;
}

} // namespace

int runWriteOne(const QString& db)
{
    Workspace ws(QStringLiteral("Drugi"));
    ws.attach(db, Alias);
    Cursor c(ws, Alias, Table);
    say(QStringLiteral("ready"));
    std::string line;
    if (!readLine(&line, 10000) || line != "go")
        return 3;
    const auto start = std::chrono::steady_clock::now();
    c.appendRow(row(900002, QStringLiteral("CHILD"), 100, 0));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    say(QStringLiteral("wrote %1").arg(ms.count()));
    return 0;
}

// As user U<station> on workstation P<station>: each round adds a row (zap_st station*10000+i,
// sif_nal S<station>) and changes its text in one transaction, then adds a row in a level
// that is rolled back.
int runAuditWrites(const QString& db, int station, int count)
{
    audit::setActor(QStringLiteral("U%1").arg(station), QStringLiteral("P%1").arg(station));
    Workspace ws(QStringLiteral("Postaja"));
    ws.attach(db, Alias);
    Cursor c(ws, Alias, Table);
    say(QStringLiteral("ready"));
    std::string line;
    if (!readLine(&line, 10000) || line != "go")
        return 3;
    const QString tag = QStringLiteral("S%1").arg(station);
    for (int i = 0; i < count; ++i) {
        ws.atomically([&] {
            c.appendRow(row(station * 10000 + i, tag, 100 + i, 0));
            c.setValue(QStringLiteral("tekst"), Value(QStringLiteral("spremenjeno")));
            return true;
        });
        ws.atomically([&] {
            c.appendRow(row(station * 10000 + 5000 + i, tag, 1, 0));
            return false;
        });
    }
    say(QStringLiteral("done"));
    return 0;
}

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        // A workstation of the same storage as the test that started it.
        if (gk::test::onServer())
            if (const auto address = gk::test::testServerAddress())
                Storage::setCurrent(Storage::onServer(*address));
        const QString mode = args.value(0);
        if (mode == QLatin1String("batches") && args.size() == 4)
            return runBatches(args[1], args[2], args[3].toLongLong());
        if (mode == QLatin1String("hold") && args.size() == 5)
            return runHold(args[1], args[2], args[3], args[4]);
        if (mode == QLatin1String("write-hold") && args.size() == 2)
            return runWriteHold(args[1]);
        if (mode == QLatin1String("write-both") && args.size() == 3)
            return runWriteBoth(args[1], args[2]);
        if (mode == QLatin1String("same-process") && args.size() == 3)
            return runSameProcess(args[1], args[2]);
        if (mode == QLatin1String("write-one") && args.size() == 2)
            return runWriteOne(args[1]);
        if (mode == QLatin1String("audit-writes") && args.size() == 4)
            return runAuditWrites(args[1], args[2].toInt(), args[3].toInt());
    } catch (const EngineError& e) {
        say(QStringLiteral("error ") + e.message());
        return 2;
    }
    std::fprintf(stderr, "engine_child: unknown arguments\n");
    return 64;
}
