/*
 * Ties the VAT books to the report code: which rows a printout selects, in what order they are
 * read, and which book a report name stands for. The table and its field names come from the
 * book's own description, so one path serves all the books. The condition and the query are built
 * separately, and the caller brings them together.
 */
#include "report/VatBookReports.h"

#include "engine/Field.h"
#include "report/RowCondition.h"
#include "schema/Files.h"
#include "schema/Tables.h"

namespace gk::report {

using engine::Value;

namespace {

engine::FieldDef fieldOf(domain::VatBook book, const QString& field)
{
    return schema::tableOf(schema::Database::Kpi, domain::vatBookTable(book).table).field(field);
}

} // namespace

engine::Condition vatPrintCondition(domain::VatBook book, const VatPrintBounds& bounds)
{
    const domain::VatBookTable& t = domain::vatBookTable(book);
    RowCondition c;
    // An unset end adds no term: numberFrom 5 with numberTo 0 leaves only the lower comparison.
    c.range(fieldOf(book, QStringLiteral("zap_st")), Value::integer(bounds.numberFrom), Value::integer(bounds.numberTo));
    c.range(fieldOf(book, t.printDate), Value(bounds.dateFrom), Value(bounds.dateTo));
    c.range(fieldOf(book, QStringLiteral("sif_ob")), Value(bounds.periodFrom), Value(bounds.periodTo));
    engine::Condition condition = c.condition();
    // The flag test carries no parameter, so the parameters gathered above still match their marks
    // in order. With no bounds set it stands alone, since joining it to an empty condition would
    // give broken SQL.
    if (bounds.onlyUnprinted && t.printedFlag) {
        const engine::Condition unprinted{QStringLiteral("\"izpisan\" = 0"), {}};
        condition = condition.isEmpty()
                        ? unprinted
                        : engine::Condition{QStringLiteral("(%1) AND %2").arg(condition.sql, unprinted.sql),
                                            condition.params};
    }
    return condition;
}

RowQuery vatBookQuery(domain::VatBook book)
{
    RowQuery q;
    q.database = domain::vatBooksAlias();
    q.relation = domain::vatBookTable(book).table;
    // Numbers can repeat in a book without a key (two stations numbering at once): the
    // record number keeps the order total.
    q.order = {QStringLiteral("zap_st"), QString::fromLatin1(engine::RecnoColumn)};
    q.keyed = true;
    return q;
}

std::optional<domain::VatBook> vatBookOfReport(const QString& report)
{
    using domain::VatBook;
    // Lowercased first, so the case of the report name does not matter.
    const QString name = report.toLower();
    if (name == u"knjigapr" || name == u"knjigaprold")
        return VatBook::Received;
    if (name == u"knjigair")
        return VatBook::Issued;
    if (name == u"knjigapreu")
        return VatBook::ReceivedEu;
    if (name == u"knjigaireu")
        return VatBook::IssuedEu;
    if (name == u"knjigauv")
        return VatBook::Import;
    return std::nullopt;
}

} // namespace gk::report
