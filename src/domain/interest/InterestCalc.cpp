/*
 * Turns dated amounts and a table of rates into rows of interest. The span of days a line bears
 * interest is cut into pieces with one rate in force, and Growth gives the factor for each piece.
 * Invoice interest runs one balance through a partner's sorted lines, while general interest
 * treats each line alone and adds revaluation. Sums are carried on at full precision and rounded
 * only when copied into a row. A rate with an unusable period refuses the whole calculation and
 * drops the rows made so far.
 */
#include "domain/interest/InterestCalc.h"

#include "domain/interest/InterestNumber.h"

#include <QStringList>

#include <QHash>
#include <algorithm>

namespace gk::domain {

namespace {

using N = InterestNumber;

// A rate of `units` thousandths of a percent per period: the fraction is units / 100000.
constexpr std::int64_t PercentUnits = 100 * 1000;

// The growth of one unit of money over `days` days at a rate, less the unit itself: the
// factor the interest on a balance is that balance times. The conformal daily factors are
// roots found by bisection, so each (rate, period) is computed once a run.
class Growth {
public:
    explicit Growth(InterestMethod method) : m_method(method) {}

    N ofRate(const engine::Decimal& rate, int vrsta, std::int64_t days)
    {
        // Three decimals of a percent make whole units: 8.25 % becomes 8250, the fraction 0.0825.
        const std::int64_t units = rate.rescaled(3).units();
        return of(m_method, units, vrsta, days);
    }

    // The ordinary formula whatever the method (revaluation interest).
    static N ordinary(const engine::Decimal& rate, int vrsta, std::int64_t days)
    {
        return N::ratio(rate.rescaled(3).units() * days, PercentUnits * vrsta);
    }

private:
    N of(InterestMethod method, std::int64_t units, int vrsta, std::int64_t days)
    {
        if (days == 0)
            return N();
        switch (method) {
        case InterestMethod::Navadni:
            // Linear in days: 8250 units for 30 days of a 365-day period give 247500 / 36500000,
            // about 0.00678.
            return N::ratio(units * days, PercentUnits * vrsta);
        case InterestMethod::Relativna:
            // The rate is divided evenly over the period's days and then compounded daily, so a
            // full period yields somewhat more than the stated rate.
            return (N::one() + N::ratio(units, PercentUnits * vrsta)).power(days) - N::one();
        case InterestMethod::Konformna:
            // The daily factor is the root of the period's factor, so compounding over a full
            // period comes back to the stated rate, up to rounding.
            return daily(units, vrsta).power(days) - N::one();
        }
        return N();
    }

    // The number of days is not part of the key, because the cached value is the factor for one
    // day; the caller raises it to the days needed.
    N daily(std::int64_t units, int vrsta)
    {
        const QPair<qint64, int> key{units, vrsta};
        auto it = m_daily.constFind(key);
        if (it == m_daily.constEnd())
            it = m_daily.insert(key, (N::one() + N::ratio(units, PercentUnits)).root(vrsta));
        return *it;
    }

    InterestMethod m_method;
    QHash<QPair<qint64, int>, N> m_daily;
};

} // namespace

InterestResult invoiceInterest(const QString& sifPp, QList<InvoiceLine> lines, const RateTable& rates,
                               const QDate& calculationDate, InterestMethod method, InterestScope scope)
{
    InterestResult result;
    // The assignment is the test: the refusal is stored in the result, and an engaged optional
    // ends the calculation.
    if ((result.refusal = emptyRatesRefusal(rates)))
        return result;
    // Dropping lines dated on or after the calculation date keeps the last interval, which ends on
    // that date, from being empty or running backwards. `lines` is a copy, so the caller's list
    // stays whole.
    lines.removeIf([&](const InvoiceLine& l) {
        return !l.datumVal.isValid() || l.datumVal >= calculationDate
               || (scope == InterestScope::OpenItems && l.zaprta);
    });
    std::stable_sort(lines.begin(), lines.end(), [](const InvoiceLine& a, const InvoiceLine& b) {
        return a.datumVal != b.datumVal ? a.datumVal < b.datumVal : a.zapSt < b.zapSt;
    });
    Growth growth(method);
    N balance;
    for (int i = 0; i < lines.size(); ++i) {
        const InvoiceLine& line = lines[i];
        const engine::Decimal amount = line.debet - line.kredit;
        balance += N::fromDecimal(amount);
        const QDate end = i + 1 < lines.size() ? lines[i + 1].datumVal : calculationDate;
        bool firstPiece = true;
        for (const Piece& p : rates.cut(line.datumVal, end)) {
            const RateRow& rate = rates.row(p.rate);
            // The period length is a divisor and the degree of a root, so it must be positive
            // before growth is asked for.
            if (rate.vrsta <= 0) {
                result.rows.clear();
                result.refusal = rateRefusal(rate);
                return result;
            }
            // Takes the balance's sign: when credits exceed debits, the interest is negative at a
            // positive rate.
            const N interest = balance * growth.ofRate(rate.realna, rate.vrsta, p.days);
            ObrestiRow row;
            row.sifPp = sifPp;
            row.sifDok = line.veznidok;
            row.datumDok = p.first;
            row.datumVal = p.first.addDays(p.days);
            row.stevdni = p.days;
            // The balance before this piece's interest. With 1000.00 and a factor of 0.00678 the
            // row shows 1000.00 and 6.78, and the next piece starts from 1006.78.
            row.znesek = balance.toDecimal(2);
            row.znesRea = interest.toDecimal(2);
            // Only a line's first piece carries its amount, so adding up the column counts the
            // line once.
            row.znesekRa = firstPiece ? amount.rescaled(2) : engine::Decimal(0, 2);
            row.datumObr = rate.datumObr;
            row.realna = rate.realna.rescaled(3);
            row.revalo = rate.revalorizacijska.rescaled(3);
            row.datumIzr = calculationDate;
            result.rows.append(row);
            balance += interest;
            firstPiece = false;
        }
    }
    return result;
}

InterestResult generalInterest(const QList<GeneralLine>& lines, const RateTable& rates, const QDate& calculationDate,
                               InterestMethod method)
{
    InterestResult result;
    if ((result.refusal = emptyRatesRefusal(rates)))
        return result;
    Growth growth(method);
    for (const GeneralLine& line : lines) {
        if (!line.datumVal.isValid()) {
            result.withoutValueDate.append(line.zapSt);
            continue;
        }
        if (calculationDate <= line.datumVal)
            continue;
        const N amount = N::fromDecimal(line.debet);
        N accrued;
        for (const Piece& p : rates.cut(line.datumVal, calculationDate)) {
            const RateRow& rate = rates.row(p.rate);
            if (rate.vrsta <= 0) {
                result.rows.clear();
                result.withoutValueDate.clear();
                result.refusal = rateRefusal(rate);
                return result;
            }
            const N before = accrued;
            // Interest from earlier pieces bears interest here whatever the method; the method
            // governs growth only within a piece.
            accrued += (amount + accrued) * growth.ofRate(rate.realna, rate.vrsta, p.days);
            const N real = accrued;
            // Runs on the sum that already holds this piece's real interest. For 1000.00 over 30
            // of 365 days, 8.25 % real gives 6.78, and 3.65 % revaluation on 1006.78 gives 3.02,
            // together 9.80.
            accrued += (amount + accrued) * Growth::ordinary(rate.revalorizacijska, rate.vrsta, p.days);
            ObrestiRow row;
            row.sifPp = line.sifPp;
            row.sifDok = engine::Decimal(line.zapSt, 0);
            row.datumDok = line.datumNal;
            row.datumVal = line.datumVal;
            row.stevdni = p.days;
            row.znesek = (accrued - before).toDecimal(2);
            row.znesRea = (real - before).toDecimal(2);
            row.znesRev = (accrued - real).toDecimal(2);
            // Repeated in every row of the line, unlike in invoice interest, so this column must
            // not be summed over pieces.
            row.znesekRa = line.debet.rescaled(2);
            row.datumObr = rate.datumObr;
            row.realna = rate.realna.rescaled(3);
            row.revalo = rate.revalorizacijska.rescaled(3);
            row.datumIzr = calculationDate;
            result.rows.append(row);
        }
    }
    return result;
}

QString withoutValueDateNotice(const InterestResult& result)
{
    if (result.withoutValueDate.isEmpty())
        return {};
    QStringList numbers;
    for (std::int64_t n : result.withoutValueDate)
        numbers << QString::number(n);
    return QStringLiteral("Vrstice brez datuma valute niso obračunane (Zap.št. %1).")
        .arg(numbers.join(QStringLiteral(", ")));
}

} // namespace gk::domain
