#include "schema/ViewSupport.h"
#include "schema/Views.h"

// The summary views of the VAT return. Each sums one book over the entries whose own dating
// field lies between the two period parameters; the parameters are read from the TEMP
// parameter table when the view runs, so a caller sets them by binding, never by SQL text.
// Amounts stay exact integer hundredths.

namespace gk::schema {

using engine::Connection;

namespace {

struct Figure {
    const char* column;
    const char* sum; // an expression over the book's own fields
};

struct SummaryView {
    const char* name;
    const char* book;
    const char* datedBy;
    QList<Figure> figures;
};

const QList<SummaryView>& summaryViews()
{
    static const QList<SummaryView> views{
        {"SUMKNJIGAIR",
         "KNJIGAIR",
         "datum_dob",
         {{"Q11", "promet_dz_8 + promet_dz_19 + promet_nz_8 + promet_nz_19"},
          {"Q12", "promet_dru"},
          {"Q13", "promet_izv"},
          {"Q14", "promet_bre"},
          {"Q31", "davek_dz_8"},
          {"Q32", "davek_dz_19"},
          {"Q33", "davek_nz_8"},
          {"Q34", "davek_nz_19"}}},
        {"SUMKNJIGAPR",
         "KNJIGAPR",
         "datum_pre",
         {{"Q21", "promet - davek - davek_ne"},
          {"Q23", "promet_ne"},
          {"Q25", "promet_os"},
          {"Q41", "davek_dz_8"},
          {"Q42", "davek_dz_19"},
          {"Q45", "davek_pa"},
          {"Q46", "davek_nz_19 + davek_nz_8"}}},
        {"SUMKNJIGAPREU",
         "KNJIGAPREU",
         "datum_pre",
         {{"Q26", "promet"},
          {"Q27", "promet_tr"},
          {"Q36", "ddv2"},
          {"Q37", "ddv1"},
          {"Q47", "ddv_ne2"},
          {"Q48", "ddv_ne1"}}},
        {"SUMKNJIGAIREU", "KNJIGAIREU", "datum_dok", {{"Q16", "promet_op + promet_tr"}, {"Q17", "promet_dr"}}},
        {"SUMKNJIGAUVOZ",
         "KNJIGAUV",
         "datum_pre",
         {{"Q22", "promet_uvo"}, {"Q43", "promet_u19"}, {"Q44", "davek_uv"}}},
    };
    return views;
}

QString parameter(const char* name)
{
    return QStringLiteral("(SELECT value FROM gk_param WHERE name = '%1')").arg(QLatin1String(name));
}

QString summarySelect(Connection& c, const SummaryView& v)
{
    QStringList sums;
    for (const Figure& f : v.figures)
        sums << QStringLiteral("COALESCE(SUM(%1), 0) AS \"%2\"").arg(QLatin1String(f.sum), QLatin1String(f.column));
    const QString dated = engine::quoteIdent(QLatin1String(v.datedBy));
    // An empty date is '' and sorts before every date, so it never lies inside a period
    // whose first day is given.
    return QStringLiteral("SELECT %1 FROM %2 WHERE \"_del\" = 0 AND %3 >= %4 AND %3 <= %5")
        .arg(sums.join(QStringLiteral(", ")), c.qualified(QStringLiteral("KPI"), QLatin1String(v.book)), dated,
             parameter(PeriodStartParameter), parameter(PeriodEndParameter));
}

// The figures of output VAT (3x) and of input VAT (4x): the return's two totals.
const QStringList OutputVat{"Q31", "Q32", "Q33", "Q34", "Q36", "Q37"};
const QStringList InputVat{"Q41", "Q42", "Q43", "Q44", "Q45", "Q46", "Q47", "Q48"};

QString returnSelect()
{
    QStringList views;
    for (const SummaryView& v : summaryViews())
        views << engine::quoteIdent(QLatin1String(v.name));
    // Each summary view gives exactly one row, so their product is the return's one row.
    return QStringLiteral("SELECT %1 AS \"%2\", %3 AS \"%4\", *, %5 AS \"%6\", %7 AS \"%8\" FROM %9")
        .arg(parameter(PeriodStartParameter), QLatin1String(PeriodStartParameter), parameter(PeriodEndParameter),
             QLatin1String(PeriodEndParameter), OutputVat.join(QStringLiteral(" + ")),
             QLatin1String(VatReturnOutputColumn), InputVat.join(QStringLiteral(" + ")),
             QLatin1String(VatReturnInputColumn), views.join(QStringLiteral(", ")));
}

} // namespace

QStringList vatViewNames()
{
    QStringList names;
    for (const SummaryView& v : summaryViews())
        names << QLatin1String(v.name);
    return names;
}

QStringList vatFigureColumns()
{
    QStringList columns;
    for (const SummaryView& v : summaryViews())
        for (const Figure& f : v.figures)
            columns << QLatin1String(f.column);
    return columns;
}

void createVatViews(Connection& c)
{
    detail::ensureParameterTable(c);
    dropTempView(c, QLatin1String(VatReturnView)); // it reads the summary views
    for (const SummaryView& v : summaryViews())
        replaceTempView(c, QLatin1String(v.name), summarySelect(c, v));
    replaceTempView(c, QLatin1String(VatReturnView), returnSelect());
}

} // namespace gk::schema
