#include "report/OpenItemReports.h"

#include "domain/openitems/Ageing.h"
#include "report/Catalog.h"
#include "report/RowCondition.h"
#include "schema/Files.h"
#include "schema/Tables.h"

namespace gk::report {

using engine::Value;

namespace {

const QString Recno = QStringLiteral("_recno");

engine::FieldDef field(const char* name)
{
    return schema::tableOf(schema::Database::Gk, QStringLiteral("PROMSA")).field(QString::fromLatin1(name));
}

// Codes compare over their first ten characters, whatever was typed.
Value code(const QString& text)
{
    return text.left(10);
}

Value number(std::int64_t n)
{
    return Value::integer(n);
}

// PROMSA itself, through one of its tags.
RowQuery promsa(QStringList order)
{
    RowQuery q;
    q.database = schema::databaseName(schema::Database::Gk);
    q.relation = QStringLiteral("PROMSA");
    q.order = std::move(order);
    q.keyed = true;
    return q;
}

// The partner's lines with the partner's name and address, for the printouts sent to them.
RowQuery withPartner()
{
    RowQuery q;
    q.relation = QStringLiteral("SAKART");
    q.order = {QStringLiteral("sif_pp"), QStringLiteral("zap_st"), Recno};
    q.keyed = true;
    return q;
}

// One row a partner: its open balance in the bands of the due date's age on `today`, summed by
// SQLite over the partner's lines, as the review's chart sums them.
RowQuery ageing(const QDate& today)
{
    RowQuery q;
    q.relation = QStringLiteral("SAPARTNER");
    q.order = {QStringLiteral("sif_pp")};
    q.keyed = true;
    q.groupBy = {QStringLiteral("sif_pp"), QStringLiteral("naz_pp"), QStringLiteral("nas_pp"), QStringLiteral("posta_pp"),
                 QStringLiteral("kraj_pp")};
    const engine::Condition band = domain::ageBandSql(QStringLiteral("datum_val"), today);
    const char* names[] = {"nezap", "do30", "do60", "do90", "nad90"};
    for (int b = 0; b < domain::AgeBandCount; ++b) {
        const QString name = QString::fromLatin1(names[b]);
        q.sumsOf << std::pair{name, engine::Condition{QStringLiteral("CASE WHEN %1 = %2 THEN \"debet\" - \"kredit\" ELSE 0 END")
                                                          .arg(band.sql).arg(b),
                                                      band.params}};
        q.computed << engine::FieldDef::N(name, 14, 2);
    }
    q.sumsOf << std::pair{QStringLiteral("skupaj"), engine::Condition{QStringLiteral("\"debet\" - \"kredit\""), {}}};
    q.computed << engine::FieldDef::N(QStringLiteral("skupaj"), 14, 2);
    return q;
}

const engine::Condition OpenOnly{QStringLiteral("\"zaprta\" = 0"), {}};

} // namespace

engine::Condition openItemCondition(const OpenItemBounds& b)
{
    RowCondition c;
    c.range(field("sif_pp"), code(b.partnerFrom), code(b.partnerTo));
    c.range(field("sif_kon"), code(b.kontoFrom), code(b.kontoTo));
    c.range(field("sif_protikon"), code(b.protikontoFrom), code(b.protikontoTo));
    c.range(field("sif_up"), code(b.userFrom), code(b.userTo));
    c.range(field("zap_st"), number(b.zapStFrom), number(b.zapStTo));
    c.range(field("datum_nal"), Value(b.datumFrom), Value(b.datumTo));
    c.range(field("veznidok"), number(b.vezniFrom), number(b.vezniTo));
    // A lower bound leaves out the lines with no value date: the empty date sorts first.
    c.range(field("datum_val"), Value(b.valutaFrom), Value(b.valutaTo));
    c.range(field("sif_nal"), code(b.nalogFrom), code(b.nalogTo));
    return c.condition();
}

engine::Condition allOf(const engine::Condition& a, const engine::Condition& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {QStringLiteral("(%1) AND (%2)").arg(a.sql, b.sql), a.params + b.params};
}

std::optional<OpenItemData> openItemData(const QString& report, const QDate& today)
{
    const QString name = report.toLower();
    const QStringList byPartner{QStringLiteral("sif_pp"), Recno};
    const QStringList byItem{QStringLiteral("sif_pp"), QStringLiteral("veznidok"), Recno};
    if (name == u"sadnev")
        return OpenItemData{promsa({QStringLiteral("zap_st"), Recno}), {}};
    if (name == u"sakart")
        return OpenItemData{*catalogSource(QStringLiteral("sakart")), {}};
    if (name == u"sapromet")
        return OpenItemData{promsa(byPartner), {}};
    if (name == u"saodprte")
        return OpenItemData{promsa(byItem), OpenOnly};
    if (name == u"sazaprte")
        return OpenItemData{promsa(byItem), {QStringLiteral("\"zaprta\" = 1"), {}}};
    if (name == u"saopomin") {
        // What the partner owes us and is overdue: an open debit line whose value date is
        // before the run's day; a line with no value date is not due. A supplier whose items
        // are all credits gets no letter.
        return OpenItemData{withPartner(),
                            {QStringLiteral("\"zaprta\" = 0 AND \"debet\" > \"kredit\" AND \"datum_val\" <> '' "
                                            "AND \"datum_val\" < ?"),
                             {Value(today)}}};
    }
    if (name == u"saiop")
        return OpenItemData{withPartner(), OpenOnly};
    if (name == u"sastarost")
        return OpenItemData{ageing(today), OpenOnly};
    return std::nullopt;
}

} // namespace gk::report
