/*
 * Proposes new partner codes, lists the sectors, and rewrites partner rows through a cursor the
 * caller supplies. A proposal comes from one pass over the rows the cursor can read, then a direct
 * query that also sees rows marked deleted. The functions that walk the table leave the cursor at
 * its end, so a caller must not count on its old position.
 */
#include "domain/codelists/PartnerRules.h"

#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <algorithm>
#include <utility>

namespace gk::domain {

namespace {

const QString Izbira = QStringLiteral("izbira_pp");
const QString Sif_pp = QStringLiteral("sif_pp");

// Whether a row marked deleted still holds `code` (reads leave such rows out, the key does not).
bool heldByDeletedRow(engine::Cursor& part, const QString& code)
{
    // The query goes to the connection directly because the cursor's reads skip the very rows
    // sought here.
    engine::Connection& c = part.workspace().connection();
    const engine::FieldDef& field = part.def().field(Sif_pp);
    engine::Statement& st = c.cached(QStringLiteral("SELECT 1 FROM %1 WHERE %2 <> 0 AND %3 = ? LIMIT 1")
                                         .arg(c.qualified(part.alias(), part.table()),
                                              engine::quoteIdent(QString::fromLatin1(engine::DeletedColumn)),
                                              engine::quoteIdent(field.name)));
    st.bind(1, field, engine::Value(code));
    const bool held = st.step();
    // The statement is cached and outlives this call, so it is reset before returning;
    // nextFreePartnerCode() may run it again at once with another code.
    st.reset();
    return held;
}

} // namespace

std::int64_t leadingNumber(const QString& code)
{
    // Reading stops at the first character that is not a digit: "  042A7" gives 42, and "A7" gives
    // 0.
    std::int64_t n = 0;
    qsizetype i = 0;
    while (i < code.size() && code[i].isSpace())
        ++i;
    // A stored code has at most ten digits; more than eighteen would not fit the number.
    for (int digits = 0; i < code.size() && code[i] >= u'0' && code[i] <= u'9' && digits < 18; ++i, ++digits)
        n = n * 10 + (code[i].unicode() - u'0');
    return n;
}

QString nextFreeCode(const QStringList& codes)
{
    // Starting from 0 makes "1" the proposal for an empty list or one without numeric codes.
    std::int64_t largest = 0;
    for (const QString& c : codes)
        largest = std::max(largest, leadingNumber(c));
    return QString::number(largest + 1);
}

QString nextFreePartnerCode(engine::Cursor& part)
{
    std::int64_t largest = 0;
    // One row at a time: the table is never held in memory.
    for (bool on = part.first(); on; on = part.next())
        largest = std::max(largest, leadingNumber(part.text(Sif_pp)));
    std::int64_t next = largest + 1;
    // Gaps below the largest number are not filled. With 41 the largest readable code and deleted
    // rows holding 42 and 43, the loop ends at 44.
    while (heldByDeletedRow(part, QString::number(next)))
        ++next;
    return QString::number(next);
}

const QList<Sector>& sectors()
{
    static const QList<Sector> list{
        {QStringLiteral("Nefinančne družbe"), QStringLiteral("11")},
        {QStringLiteral("Centralna banka"), QStringLiteral("121")},
        {QStringLiteral("Druge finančne inštitucije"), QStringLiteral("122")},
        {QStringLiteral("Drugi finančni posredniki razen skladov"), QStringLiteral("123")},
        {QStringLiteral("Pomožni finančni posredniki"), QStringLiteral("124")},
        {QStringLiteral("Zavarovalnice in pokojninski skladi"), QStringLiteral("125")},
        {QStringLiteral("Enote centralne države"), QStringLiteral("1311")},
        {QStringLiteral("Enote lokalne države"), QStringLiteral("131")},
    };
    return list;
}

void copyPartnerToPayer(engine::Cursor& part)
{
    static const std::pair<const char*, const char*> fields[] = {
        {"naz_pp", "naz_pl_pp"}, {"naz1_pp", "naz1_pl_pp"},   {"naz2_pp", "naz2_pl_pp"},
        {"nas_pp", "nas_pl_pp"}, {"posta_pp", "posta_pl_pp"}, {"kraj_pp", "kraj_pl_pp"},
    };
    for (const auto& [from, to] : fields)
        part.setValue(QString::fromLatin1(to), part.value(QString::fromLatin1(from)));
}

void reverseSelectionMarks(engine::Cursor& part)
{
    // Checked before the cursor moves or a row changes, so a refused call has no effect.
    if (part.buffering() != engine::Buffering::None)
        throw engine::EngineError(QStringLiteral("Oznake za kuverte se pišejo takoj, ne v medpomnilnik."));
    // Every mark or none: a failure half way must not leave half of them reversed.
    part.workspace().atomically([&part] {
        // Each mark is negated on its own, so a mixed selection becomes its complement and a
        // second run restores it.
        for (bool on = part.first(); on; on = part.next())
            part.setValue(Izbira, !part.flag(Izbira));
        return true;
    });
}

} // namespace gk::domain
