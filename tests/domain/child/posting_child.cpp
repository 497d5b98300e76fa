// One workstation posting: enters balanced documents as the journal document form does (each
// line accepted in a transaction of its own, the lines pending in the buffers) and saves each
// through the form's store path. Arguments: the GK database, a station name, the number of
// documents (0: until killed) and, optionally, every how many documents the save also deletes
// the lines of the document saved before; a first argument --server works on the server the
// environment names. Prints "stored <n>" after each save (and "saving <n>" before it, when it
// posts until killed); exit code 0 when all were stored.

#include "domain/posting/Document.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/StorageEnvironment.h"
#include "engine/Value.h"
#include "engine/Workspace.h"

#include <QDate>
#include <cstdio>
#include <cstring>

using namespace gk;
using engine::Decimal;
using engine::Value;

namespace {

std::unique_ptr<engine::Cursor> buffered(engine::Workspace& ws, const QString& table)
{
    auto c = std::make_unique<engine::Cursor>(ws, "GK", table);
    c->setBuffering(engine::Buffering::Table);
    c->setOrder("sif_nal");
    c->setPositionField("zap_st");
    return c;
}

void append(engine::Cursor& c, const QString& document, const QString& text, const Decimal& debit, const Decimal& credit)
{
    const std::int64_t zapSt = domain::nextLineNumber(c);
    c.append();
    c.setValue("zap_st", Value::integer(zapSt));
    c.setValue("sif_nal", Value(document));
    c.setValue("datum_nal", Value(QDate(2024, 3, 5)));
    c.setValue("sif_kon", Value(credit.isZero() ? "1200" : "7600"));
    c.setValue("sif_protikon", Value(credit.isZero() ? "7600" : "1200"));
    c.setValue("debet", Value(debit));
    c.setValue("kredit", Value(credit));
    c.setValue("tekst", Value(text));
    c.setValue("sif_ob", Value("03"));
}

// A line accepted in the entry dialog: the form's short transaction around it.
void acceptLine(engine::Workspace& ws, engine::Cursor& lines, const QString& document, const QString& text,
                const Decimal& debit, const Decimal& credit)
{
    ws.begin();
    append(lines, document, text, debit, credit);
    ws.commit();
}

// Marks every row of the document deleted in the buffer, as the form's delete does line by line.
void deleteDocument(engine::Cursor& c, const QString& document)
{
    while (c.seek({Value(engine::fitText(document, 10))}))
        c.deleteRow();
}

} // namespace

int main(int argc, char** argv)
{
    const bool server = argc > 1 && std::strcmp(argv[1], "--server") == 0;
    if (server) {
        --argc;
        ++argv;
    }
    if (argc != 4 && argc != 5)
        return 2;
    const QString gk = QString::fromLocal8Bit(argv[1]);
    const QString station = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const int deleteEvery = argc == 5 ? std::atoi(argv[4]) : 0;
    try {
        if (server) {
            engine::Storage::setCurrent(engine::storageFromEnvironment());
            if (!engine::Storage::current().isServer()) {
                std::fprintf(stderr, "no server named\n");
                return 2;
            }
        }
        engine::Workspace ws(station);
        ws.attach(gk, "GK");
        auto lines = buffered(ws, "PROMGK");
        auto items = buffered(ws, "PROMSA");
        for (int n = 1; count == 0 || n <= count; ++n) {
            const QString document = QStringLiteral("%1-%2").arg(station).arg(n);
            const Decimal amount(n * 100 + 1, 2);
            const Decimal zero(0, 2);
            if (deleteEvery > 0 && n > 1 && n % deleteEvery == 0) {
                const QString before = QStringLiteral("%1-%2").arg(station).arg(n - 1);
                deleteDocument(*lines, before);
                deleteDocument(*items, before);
            }
            acceptLine(ws, *lines, document, document + QStringLiteral(" D"), amount, zero);
            append(*items, document, document + QStringLiteral(" D"), amount, zero);
            items->setValue("sif_pp", Value("1"));
            items->setValue("veznidok", Value::integer(n));
            acceptLine(ws, *lines, document, document + QStringLiteral(" K"), zero, amount);
            if (count == 0) {
                std::printf("saving %d\n", n);
                std::fflush(stdout);
            }
            const engine::StoreResult r = domain::storeDocument(ws, *items, *lines);
            if (!r.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(r.message));
                return 1;
            }
            std::printf("stored %d\n", n);
            std::fflush(stdout);
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
