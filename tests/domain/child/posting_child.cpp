// One workstation posting: saves `count` balanced documents through the store path of the
// journal document form, each line's amounts added to the overall turnover as it is accepted.
// Arguments: the GK database, a station name, the number of documents. Exit code 0 when all
// were stored.

#include "domain/posting/Document.h"
#include "domain/posting/LedgerTools.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QDate>
#include <cstdio>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const QString gk = QString::fromLocal8Bit(argv[1]);
    const QString station = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    try {
        engine::Workspace ws(station);
        ws.attach(gk, "GK");
        auto lines = buffered(ws, "PROMGK");
        auto items = buffered(ws, "PROMSA");
        for (int n = 1; n <= count; ++n) {
            const QString document = QStringLiteral("%1-%2").arg(station).arg(n);
            const Decimal amount(n * 100 + 1, 2);
            const Decimal zero(0, 2);
            append(*lines, document, document + QStringLiteral(" D"), amount, zero);
            domain::addToTurnover(ws, amount, zero);
            append(*items, document, document + QStringLiteral(" D"), amount, zero);
            items->setValue("sif_pp", Value("1"));
            items->setValue("veznidok", Value::integer(n));
            append(*lines, document, document + QStringLiteral(" K"), zero, amount);
            domain::addToTurnover(ws, zero, amount);
            const engine::StoreResult r = domain::storeDocument(ws, *items, *lines);
            if (!r.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(r.message));
                return 1;
            }
        }
    } catch (const engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
