/*
 * Supplies the ledger reports with their row queries, their row conditions and the choices of
 * their dialogs. ledgerData maps a report's name to a query and to the bounded fields its rows
 * carry; that list goes into ledgerFilter with the user's bounds and yields a condition and the
 * words describing it. The list must fit the query, as it alone decides which bounds reach the
 * condition.
 */
#include "report/LedgerReports.h"

#include "report/Format.h"
#include "report/RowCondition.h"
#include "schema/Tables.h"

#include <QStringList>

namespace gk::report {

using engine::Decimal;
using engine::FieldDef;
using engine::Value;

namespace {

// Must name each LedgerField whose column the line views carry; a field left out would be reported
// as not applied.
const QList<LedgerField> EveryBound{LedgerField::Konto, LedgerField::Protikonto, LedgerField::Sm,
                                    LedgerField::Up,    LedgerField::Ob,         LedgerField::ZapSt,
                                    LedgerField::Datum, LedgerField::Nalog};
// The gross balance's rows keep account, cost centre and period of their lines, nothing else.
const QList<LedgerField> GrossBalanceBounds{LedgerField::Konto, LedgerField::Sm, LedgerField::Ob};

// One bounded field: its column in the ledger lines, the caption for the words, and the two limits
// as engine values.
struct Pair {
    LedgerField field;
    const char* column;
    const char* caption;
    Value lower;
    Value upper;
};

Value text(const QString& bound, const FieldDef& field)
{
    // The box holds at most the field's width; what is longer never matches a stored code.
    return bound.left(field.width);
}

// A whole number of scale 0. Zero stays a plain zero here and is left for isUnset to recognise.
Value sequence(qint64 n)
{
    return Value(Decimal(n, 0));
}

// A limit as the header words print it. Numbers get no separators or decimals, as they are
// sequence numbers: 12345 stays "12345".
QString shown(const Value& v)
{
    if (v.isDate())
        return formatDate(v.toDate(), QString());
    if (v.isNumber())
        return formatNumber(v.toDecimal(), 0, false);
    return v.toText().trimmed();
}

} // namespace

LedgerFilter ledgerFilter(const LedgerBounds& b, const QList<LedgerField>& carried)
{
    const engine::TableDef lines = schema::promgkTable();
    const auto f = [&](const char* name) { return lines.field(QString::fromLatin1(name)); };
    // The order here is the order of the ranges in the condition and of the captions in the words.
    // The widths for cutting texts come from the schema, so they follow the table's definition.
    const QList<Pair> pairs{
        {LedgerField::Konto, "sif_kon", "Konto", text(b.kontoOd, f("sif_kon")), text(b.kontoDo, f("sif_kon"))},
        {LedgerField::Protikonto, "sif_protikon", "Protikonto", text(b.protikontoOd, f("sif_protikon")),
         text(b.protikontoDo, f("sif_protikon"))},
        {LedgerField::Sm, "sif_sm", "Stroškovno mesto", text(b.smOd, f("sif_sm")), text(b.smDo, f("sif_sm"))},
        {LedgerField::Up, "sif_up", "Uporabnik", text(b.upOd, f("sif_up")), text(b.upDo, f("sif_up"))},
        {LedgerField::Ob, "sif_ob", "Obdobje", text(b.obOd, f("sif_ob")), text(b.obDo, f("sif_ob"))},
        {LedgerField::ZapSt, "zap_st", "Zaporedna številka", sequence(b.zapOd), sequence(b.zapDo)},
        {LedgerField::Datum, "datum_nal", "Datum dokumenta", Value(b.datumOd), Value(b.datumDo)},
        {LedgerField::Nalog, "sif_nal", "Šifra naloga", text(b.nalogOd, f("sif_nal")), text(b.nalogDo, f("sif_nal"))},
    };
    RowCondition condition;
    QStringList applied, ignored;
    for (const Pair& p : pairs) {
        const FieldDef field = f(p.column);
        const bool hasLower = !RowCondition::isUnset(field, p.lower);
        const bool hasUpper = !RowCondition::isUnset(field, p.upper);
        // One limit is enough: with only an upper account of 1200 the words are "Konto: do 1200".
        // With neither, the field is in neither list.
        if (!hasLower && !hasUpper)
            continue;
        // Captions hold letters such as "š", so they are read as UTF-8, unlike the plain ASCII
        // column names.
        const QString caption = QString::fromUtf8(p.caption);
        // The bound is left out of the condition, but its caption is kept so that the printout
        // says so.
        if (!carried.contains(p.field)) {
            ignored << caption;
            continue;
        }
        condition.range(field, p.lower, p.upper);
        QString range = caption + QStringLiteral(":");
        if (hasLower)
            range += QStringLiteral(" od ") + shown(p.lower);
        if (hasUpper)
            range += QStringLiteral(" do ") + shown(p.upper);
        applied << range;
    }
    QString words = applied.join(QStringLiteral(", "));
    // Account 1000 to 1999 and a document date on the gross balance give "Konto: od 1000 do 1999;
    // ne upošteva: Datum dokumenta". The "; " is left out when no bound was applied.
    if (!ignored.isEmpty()) {
        if (!words.isEmpty())
            words += QStringLiteral("; ");
        words += QStringLiteral("ne upošteva: ") + ignored.join(QStringLiteral(", "));
    }
    return {condition.condition(), words};
}

RowQuery grossBalanceQuery()
{
    RowQuery query;
    // The kept turnover by account, period and cost centre: the same sums as the lines' GKBRUTO,
    // at the cost of the chart.
    query.relation = QStringLiteral("GKBRUTOKON");
    // Period and cost centre are not grouped by, so their rows add up into one per account; the
    // names go along with their codes.
    query.groupBy = {QStringLiteral("sif_sikon"), QStringLiteral("naz_sikon"), QStringLiteral("sif_kon"),
                     QStringLiteral("naz_kon")};
    query.sums = {{QStringLiteral("debet"), QStringLiteral("debet")}, {QStringLiteral("kredit"), QStringLiteral("kredit")}};
    // The sums are results and not stored columns, so their field definitions are given here under
    // the names used in `sums`.
    query.computed = {FieldDef::N(QStringLiteral("debet"), 19, 2), FieldDef::N(QStringLiteral("kredit"), 19, 2)};
    // One row per account: the two codes identify it, so a page resumes by seeking past them.
    query.order = {QStringLiteral("sif_sikon"), QStringLiteral("sif_kon")};
    query.keyed = true;
    return query;
}

std::optional<LedgerData> ledgerData(const QString& report)
{
    // A keyed query over one relation. The order passed in must tell rows apart, which is why the
    // line views end theirs with _recno, after a zap_st that need not be unique.
    const auto view = [](const char* relation, QStringList order) {
        RowQuery q;
        q.relation = QString::fromLatin1(relation);
        q.order = std::move(order);
        q.keyed = true;
        return q;
    };
    const QString name = report.toLower();
    if (name == QLatin1String("gkdnev"))
        return LedgerData{view("GKDNEV", {QStringLiteral("zap_st"), QStringLiteral("_recno")}), EveryBound};
    // The account comes first in the order, so a layout that groups by account gets its rows
    // together.
    if (name == QLatin1String("gkkart") || name == QLatin1String("gkkar1") || name == QLatin1String("gkpromet"))
        return LedgerData{view("GKKART", {QStringLiteral("sif_kon"), QStringLiteral("zap_st"), QStringLiteral("_recno")}),
                          EveryBound};
    if (name == QLatin1String("gkbruto") || name == QLatin1String("gkzaklju") || name == QLatin1String("gksint"))
        return LedgerData{grossBalanceQuery(), GrossBalanceBounds};
    if (name == QLatin1String("gkbs")) {
        // No order is given, so there is no key to resume from and keyed is turned off again. The
        // empty list means that any bound set is only named as not applied.
        RowQuery q = view("GKBS", {});
        q.keyed = false;
        q.computed = {FieldDef::N(QStringLiteral("sum_debet"), 19, 2), FieldDef::N(QStringLiteral("sum_kredit"), 19, 2)};
        return LedgerData{q, {}};
    }
    return std::nullopt;
}

QList<LedgerChoice> gkfilterChoices()
{
    // The two forms answer LedgerChoice::form(false) and form(true). Turnover by account has
    // Summary in both, so the dialog's switch does not change its form.
    return {
        {QStringLiteral("Promet od - do"), QStringLiteral("gkdnev"), Form::Detailed, Form::Summary},
        {QStringLiteral("Konto kartice"), QStringLiteral("gkkart"), Form::Detailed, Form::Summary},
        {QStringLiteral("Promet po kontih"), QStringLiteral("gkpromet"), Form::Summary, Form::Summary},
        // Ours: the accounts under their synthetic account, or the synthetic accounts alone.
        {QStringLiteral("Promet po sintetičnih kontih"), QStringLiteral("gksint"), Form::Detailed, Form::Summary},
    };
}

QList<LedgerChoice> promgkizChoices()
{
    // Starts from the shared choices, so a change to gkfilterChoices shows up here too; the two
    // additions come after them.
    QList<LedgerChoice> choices = gkfilterChoices();
    choices << LedgerChoice{QStringLiteral("Bruto bilanca"), QStringLiteral("gkbruto"), Form::Detailed, Form::Detailed}
            << LedgerChoice{QStringLiteral("Konto kartice s saldi"), QStringLiteral("gkkar1"), Form::Detailed,
                            Form::Summary};
    return choices;
}

} // namespace gk::report
