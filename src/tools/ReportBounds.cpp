/*
 * Turns the text of --meja into the typed bounds that the ledger, open-item and VAT book reports
 * filter by. Each public function starts from a default result and hands apply a table of setters
 * keyed by field name; apply splits the text into items and runs the matching setter, which writes
 * both ends into that result. Malformed items, unknown fields and unreadable values end in Refused
 * with code 2, so a caller gets complete bounds or none. Fields not named in the text keep their
 * defaults.
 */
#include "tools/ReportBounds.h"

#include "tools/Arguments.h"
#include "tools/Commands.h"

#include <QStringList>
#include <functional>

namespace gk::tools {

namespace {

struct Bound {
    QString field, from, to;
};

// "Konto=1200:1299" has '=' at 5 and ':' at 10, so it gives field "konto", from "1200" and to
// "1299"; "konto=:1299" gives an empty from. Empty lines are skipped, and an empty text gives an
// empty list.
QList<Bound> split(const QString& meje)
{
    QList<Bound> bounds;
    for (const QString& item : meje.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        // The search starts after '=', and only the first colon divides: any later one stays in
        // the upper bound.
        const qsizetype colon = item.indexOf(u':', eq + 1);
        // eq is -1 without '=' and 0 when nothing stands before it; both are refused.
        if (eq <= 0 || colon < 0)
            throw Refused{QStringLiteral("Meja mora biti oblike polje=od:do: %1").arg(item), 2};
        bounds.append({item.left(eq).trimmed().toLower(), item.mid(eq + 1, colon - eq - 1).trimmed(),
                       item.mid(colon + 1).trimmed()});
    }
    return bounds;
}

// An open side becomes 0, the same value as a typed 0, so "zap=5:" yields 5 and 0.
std::int64_t number(const QString& text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const std::int64_t n = text.toLongLong(&ok);
    if (!ok)
        throw Refused{QStringLiteral("Napačna številka: %1").arg(text), 2};
    return n;
}

QDate date(const QString& text)
{
    // This test must precede isValid, because the null date that stands for an open side is itself
    // invalid.
    if (text.isEmpty())
        return {};
    const QDate d = parseDate(text);
    if (!d.isValid())
        throw Refused{QStringLiteral("Napačen datum: %1").arg(text), 2};
    return d;
}

using Setter = std::function<void(const Bound&)>;

// The setter keys must be lower case, as split lowers the typed field. The whole text is split
// before the first setter runs. A field given twice keeps the later item, both ends of it.
void apply(const QString& meje, const QHash<QString, Setter>& setters)
{
    for (const Bound& b : split(meje)) {
        const auto it = setters.find(b.field);
        if (it == setters.end())
            throw Refused{QStringLiteral("To poročilo nima meje %1").arg(b.field), 2};
        (*it)(b);
    }
}

} // namespace

report::LedgerBounds ledgerBounds(const QString& meje)
{
    report::LedgerBounds r;
    // The setters hold r by reference and run only inside this call, while r is alive.
    apply(meje, {
                    {"konto", [&](const Bound& b) { r.kontoOd = b.from, r.kontoDo = b.to; }},
                    {"protikonto", [&](const Bound& b) { r.protikontoOd = b.from, r.protikontoDo = b.to; }},
                    {"sm", [&](const Bound& b) { r.smOd = b.from, r.smDo = b.to; }},
                    {"up", [&](const Bound& b) { r.upOd = b.from, r.upDo = b.to; }},
                    {"ob", [&](const Bound& b) { r.obOd = b.from, r.obDo = b.to; }},
                    {"zap", [&](const Bound& b) { r.zapOd = number(b.from), r.zapDo = number(b.to); }},
                    {"datum", [&](const Bound& b) { r.datumOd = date(b.from), r.datumDo = date(b.to); }},
                    {"nalog", [&](const Bound& b) { r.nalogOd = b.from, r.nalogDo = b.to; }},
                });
    return r;
}

report::OpenItemBounds openItemBounds(const QString& meje)
{
    report::OpenItemBounds r;
    // Text fields are passed on as typed; zap and vezni go through number, datum and valuta
    // through date.
    apply(meje, {
                    {"partner", [&](const Bound& b) { r.partnerFrom = b.from, r.partnerTo = b.to; }},
                    {"konto", [&](const Bound& b) { r.kontoFrom = b.from, r.kontoTo = b.to; }},
                    {"protikonto", [&](const Bound& b) { r.protikontoFrom = b.from, r.protikontoTo = b.to; }},
                    {"up", [&](const Bound& b) { r.userFrom = b.from, r.userTo = b.to; }},
                    {"zap", [&](const Bound& b) { r.zapStFrom = number(b.from), r.zapStTo = number(b.to); }},
                    {"datum", [&](const Bound& b) { r.datumFrom = date(b.from), r.datumTo = date(b.to); }},
                    {"vezni", [&](const Bound& b) { r.vezniFrom = number(b.from), r.vezniTo = number(b.to); }},
                    {"valuta", [&](const Bound& b) { r.valutaFrom = date(b.from), r.valutaTo = date(b.to); }},
                    {"nalog", [&](const Bound& b) { r.nalogFrom = b.from, r.nalogTo = b.to; }},
                });
    return r;
}

report::VatPrintBounds vatPrintBounds(const QString& meje)
{
    report::VatPrintBounds r;
    // A field of another report family, such as konto, has no setter here and is refused.
    apply(meje, {
                    {"zap", [&](const Bound& b) { r.numberFrom = number(b.from), r.numberTo = number(b.to); }},
                    {"datum", [&](const Bound& b) { r.dateFrom = date(b.from), r.dateTo = date(b.to); }},
                    {"ob", [&](const Bound& b) { r.periodFrom = b.from, r.periodTo = b.to; }},
                });
    return r;
}

} // namespace gk::tools
