/*
 * Maintains the interest rates of OBRE through the shared code-list form: siobreSetup describes
 * the table and its columns, and the overrides add what is special to rates. The period box stands
 * outside the bound fields, so its value is moved by hand: refresh reads `vrsta` into it, while
 * fillNewRow, periodChosen and beforeStore write the day count of its entry into the row.
 * checkBeforeStore can refuse the row.
 */
#include "app/interest/Siobre.h"

#include "app/framework/ActionGuard.h"
#include "domain/interest/RateRules.h"
#include "engine/Cursor.h"

#include <QComboBox>
#include <QDate>

namespace gk::app {

namespace {

const QString DatumObr = QStringLiteral("datum_obr");
const QString Vrsta = QStringLiteral("vrsta");

CodeListSetup siobreSetup()
{
    return {QStringLiteral("SIOBRE"),
            QStringLiteral("Šifrant obrestnih mer"),
            QStringLiteral("SIFRANTI"),
            QStringLiteral("OBRE"),
            DatumObr,
            DatumObr,
            {},
            {{DatumObr, QStringLiteral("Datum spremembe")},
             {QStringLiteral("realna"), QStringLiteral("Realna Stopnja")},
             {QStringLiteral("revalorizacijska"), QStringLiteral("Revalorizacijska Stopnja")},
             {Vrsta, QStringLiteral("Vrsta")}},
            {},
            {},
            false};
}

} // namespace

Siobre::Siobre(MainWindow& main) : CodeListForm(main, siobreSetup())
{
    using Options = FieldBinder::Options;
    addLine(QStringLiteral("Datum spremembe"), DatumObr, Options{});
    // Mask 999999.999: six digits before the mark, three after (the field's scale).
    addLine(QStringLiteral("Realna Stopnja"), QStringLiteral("realna"), Options{0, false, true, 6, false});
    addLine(QStringLiteral("Revalorizacijska Stopnja"), QStringLiteral("revalorizacijska"),
            Options{0, false, true, 6, false});
    m_period = new QComboBox(entryPage());
    m_period->setObjectName(Vrsta);
    for (const domain::RatePeriod& p : domain::ratePeriods())
        m_period->addItem(QString::fromUtf8(p.caption), p.days);
    m_period->setCurrentIndex(0);
    addRow(QStringLiteral("Vrsta stopnje"), m_period);
    // `activated` is emitted only when the user picks an entry, so the setCurrentIndex calls here
    // and in refresh do not write `vrsta` back.
    onAction(m_period, &QComboBox::activated, this, [this](int index) { periodChosen(index); });
    m_counting = &openTable(QStringLiteral("SIFRANTI"), QStringLiteral("OBRE"));
}

// A row with a negative record number is new and leaves the box alone, so the period last shown
// becomes its default through fillNewRow. m_period is null until the constructor has made the box,
// hence that test.
void Siobre::refresh()
{
    CodeListForm::refresh();
    if (!m_period || !table().hasRow() || table().recno() < 0)
        return;
    const int index = domain::ratePeriodIndex(int(table().number(Vrsta).rescaled(0).units()));
    // A stored number that has no entry in ratePeriods gives a negative index, and the box keeps
    // what it showed.
    if (index >= 0)
        m_period->setCurrentIndex(index);
}

void Siobre::fillNewRow()
{
    table().setValue(DatumObr, engine::Value(QDate::currentDate()));
    table().setValue(Vrsta, engine::Value::integer(m_period->currentData().toInt()));
}

void Siobre::periodChosen(int index)
{
    if (isEditing() && table().hasRow() && index >= 0)
        table().setValue(Vrsta, engine::Value::integer(m_period->itemData(index).toInt()));
}

std::optional<domain::Refusal> Siobre::checkBeforeStore()
{
    // The last argument tells the rule whether the row is new: it has no record number of its own
    // yet.
    return domain::rateRowRefusal(*m_counting, table().date(DatumObr), table().recno() < 0);
}

void Siobre::beforeStore()
{
    table().setValue(Vrsta, engine::Value::integer(m_period->currentData().toInt()));
}

} // namespace gk::app
