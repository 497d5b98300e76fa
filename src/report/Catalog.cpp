/*
 * Maps the name of a report to the query that feeds it. catalogSource() tries the price lists,
 * then the code lists, the four ledger views, the ledger reports and at last the VAT books, and
 * the first match wins. Names of price lists, code lists and views are compared without letter
 * case. For a code list, codeListQuery() gives the rows and codeListPicked() a condition on chosen
 * values; both ask isNameField() how the field has to be compared, so order and condition agree.
 */
#include "report/Catalog.h"

#include "engine/Field.h"
#include "report/ArticleReports.h"
#include "report/LedgerReports.h"
#include "schema/Files.h"
#include "report/RowCondition.h"
#include "report/VatBookReports.h"
#include "schema/Tables.h"

namespace gk::report {

namespace {

QString sifranti()
{
    return schema::databaseName(schema::Database::Sifranti);
}

QString gk()
{
    return schema::databaseName(schema::Database::Gk);
}

struct ViewReport {
    const char* report;
    const char* view;
    QStringList order;
    bool keyed;
};

engine::FieldDef amountField(const char* name)
{
    return engine::FieldDef::N(QString::fromLatin1(name), 19, 2);
}

} // namespace

const QList<CodeListReport>& codeListReports()
{
    // Built once and kept for the life of the program, which is why codeListReport() may hand out
    // pointers into it. Several reports may share a table: CENIK, ARTI and ARTIMINI differ here in
    // name alone. UPOR is the one entry that names its columns.
    static const QList<CodeListReport> lists{
        {QStringLiteral("UPOR"), sifranti(), QStringLiteral("UPOR"),
         {QStringLiteral("sif_up"), QStringLiteral("naz_up"), QStringLiteral("sto_up")}, QStringLiteral("sif_up")},
        {QStringLiteral("kopl"), sifranti(), QStringLiteral("KOPL"), {}, QStringLiteral("sif_kon")},
        {QStringLiteral("sikopl"), gk(), QStringLiteral("SIKOPL"), {}, QStringLiteral("sif_sikon")},
        {QStringLiteral("part"), sifranti(), QStringLiteral("PART"), {}, QStringLiteral("sif_pp")},
        {QStringLiteral("stm"), sifranti(), QStringLiteral("STM"), {}, QStringLiteral("sif_sm")},
        {QStringLiteral("valu"), sifranti(), QStringLiteral("VALU"), {}, QStringLiteral("sif_va")},
        {QStringLiteral("obdo"), gk(), QStringLiteral("OBDO"), {}, QStringLiteral("sif_ob")},
        {QStringLiteral("CENIK"), sifranti(), QStringLiteral("ARTI"), {}, QStringLiteral("sif_ar")},
        {QStringLiteral("ARTI"), sifranti(), QStringLiteral("ARTI"), {}, QStringLiteral("sif_ar")},
        {QStringLiteral("ARTIMINI"), sifranti(), QStringLiteral("ARTI"), {}, QStringLiteral("sif_ar")},
    };
    return lists;
}

const CodeListReport* codeListReport(const QString& report)
{
    for (const CodeListReport& l : codeListReports())
        if (l.report.compare(report, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

namespace {

bool isNameField(const CodeListReport& list, const QString& field)
{
    // An entry stores its database by name, so the enum value is recovered here. Whatever is not
    // Gk counts as Sifranti, which holds as long as the list uses these two; an entry from a third
    // database needs a case of its own.
    const schema::Database db = list.database == gk() ? schema::Database::Gk : schema::Database::Sifranti;
    return schema::tableOf(db, list.table).byNameFields().contains(field, Qt::CaseInsensitive);
}

} // namespace

RowQuery codeListQuery(const CodeListReport& list, const QString& orderField)
{
    RowQuery query;
    query.database = list.database;
    query.relation = list.table;
    query.columns = list.columns;
    // The record number makes the order total, so a resumed page seeks past its last row.
    query.order = {orderField, QString::fromLatin1(engine::RecnoColumn)};
    // Order fields that the table lists as name fields are marked for comparison by name; other
    // fields, such as codes, leave byName empty.
    if (isNameField(list, orderField))
        query.byName = {orderField};
    query.keyed = true;
    return query;
}

// Takes the same branch as codeListQuery(): a name field is matched through oneOfNames(), any
// other through oneOf(). Changing one function without the other would let the two treat the same
// field differently.
engine::Condition codeListPicked(const CodeListReport& list, const engine::FieldDef& field,
                                 const QList<engine::Value>& values)
{
    RowCondition condition;
    if (isNameField(list, field.name))
        condition.oneOfNames(field, values);
    else
        condition.oneOf(field, values);
    return condition.condition();
}

std::optional<RowQuery> catalogSource(const QString& report)
{
    // The price lists go group by group, whatever their run is limited by.
    for (const char* priceList : {"cenik_e", "cenik_ev"})
        if (report.compare(QLatin1String(priceList), Qt::CaseInsensitive) == 0)
            return priceListQuery();
    if (const CodeListReport* list = codeListReport(report))
        return codeListQuery(*list, list->code);
    // Each order ends in _recno to separate rows that are equal in the fields before it, such as
    // several entries of one account in gkkart.
    static const QList<ViewReport> views{
        {"gkdnev", "GKDNEV", {QStringLiteral("zap_st"), QStringLiteral("_recno")}, true},
        {"nalog", "NALOG", {QStringLiteral("sif_nal"), QStringLiteral("_recno")}, true},
        {"gkkart", "GKKART", {QStringLiteral("sif_kon"), QStringLiteral("zap_st"), QStringLiteral("_recno")}, true},
        {"sakart", "SAKART", {QStringLiteral("sif_pp"), QStringLiteral("zap_st"), QStringLiteral("_recno")}, true},
    };
    for (const ViewReport& v : views) {
        if (report.compare(QLatin1String(v.report), Qt::CaseInsensitive) != 0)
            continue;
        RowQuery query;
        query.relation = QString::fromLatin1(v.view);
        query.order = v.order;
        query.keyed = v.keyed;
        // The two sums are declared here with their type, 19 digits wide with 2 decimals, rather
        // than being looked up in a table definition.
        query.computed = {amountField("sum_debet"), amountField("sum_kredit")};
        return query;
    }
    if (const std::optional<LedgerData> ledger = ledgerData(report))
        return ledger->query;
    if (const std::optional<domain::VatBook> book = vatBookOfReport(report))
        return vatBookQuery(*book);
    return std::nullopt;
}

} // namespace gk::report
