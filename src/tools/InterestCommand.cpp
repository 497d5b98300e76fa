/*
 * Runs one of two interest calculations, general or by a partner's invoices, and prints the number
 * of resulting rows. The flag --splosne picks the permission, the title and the calculation; both
 * share the date, the method and the OBRE cursor. Date and method are checked before the workspace
 * is opened.
 */
#include "domain/interest/InterestStore.h"
#include "engine/Cursor.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/ToolSession.h"

namespace gk::tools {

namespace {

domain::InterestMethod methodOf(const Arguments& args)
{
    // Without the option the method is navadni. The comparison is exact, so Navadni with a capital
    // is refused.
    const QString m = args.value(QStringLiteral("metoda"), QStringLiteral("navadni"));
    if (m == QStringLiteral("navadni"))
        return domain::InterestMethod::Navadni;
    if (m == QStringLiteral("relativna"))
        return domain::InterestMethod::Relativna;
    if (m == QStringLiteral("konformna"))
        return domain::InterestMethod::Konformna;
    throw Refused{QStringLiteral("Neznana metoda %1").arg(m), 2};
}

} // namespace

int interest(ToolSession& s, const Arguments& args, QTextStream& out)
{
    const bool general = args.has(QStringLiteral("splosne"));
    s.require(domain::formGate(general ? QStringLiteral("OBREVNOS") : QStringLiteral("OBRE")),
              general ? QStringLiteral("Obresti splošne") : QStringLiteral("Obresti po računih"));
    const QDate date = parseDate(args.value(QStringLiteral("datum")));
    // A missing date and an unreadable one both arrive as an invalid date and get the same
    // refusal.
    if (!date.isValid())
        throw Refused{QStringLiteral("Datum obračuna je obvezen podatek")};
    const domain::InterestMethod method = methodOf(args);
    auto ws = s.workspace(QStringLiteral("Obresti"));
    domain::attachObresti(*ws, s.ledgerFolder);
    engine::Cursor obre(*ws, QStringLiteral("SIFRANTI"), QStringLiteral("OBRE"));
    obre.setOrder(QStringLiteral("datum_obr"));
    domain::InterestResult result;
    if (general) {
        // Opened for exclusive use and held until the calculation returns. This branch reads
        // neither --partner nor --vse.
        engine::Cursor lines(*ws, QStringLiteral("GK"), QStringLiteral("OBREVNOS"), engine::Use::Exclusive);
        result = domain::runGeneralInterest(*ws, obre, lines, date, method);
    } else {
        const QString partner = args.value(QStringLiteral("partner")).trimmed();
        engine::Cursor part(*ws, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
        part.setOrder(QStringLiteral("sif_pp"));
        // A successful seek leaves the cursor on the partner, and the calculation below gets the
        // code from that record and not from the command line.
        if (partner.isEmpty() || !part.seek({engine::Value(partner)}))
            throw Refused{QStringLiteral("Šifra partnerja je obvezen podatek")};
        const auto scope = args.has(QStringLiteral("vse")) ? domain::InterestScope::AllItems
                                                          : domain::InterestScope::OpenItems;
        result = domain::runInvoiceInterest(*ws, obre, part.text(QStringLiteral("sif_pp")), date, method, scope);
    }
    if (result.refusal)
        throw Refused{result.refusal->text};
    // Rows left out of the count for want of a value date would be easy to miss, so any notice is
    // printed before the total.
    const QString notice = domain::withoutValueDateNotice(result);
    if (!notice.isEmpty())
        out << notice << '\n';
    out << "Vrstic v OBRESTI: " << result.rows.size() << '\n';
    return 0;
}

} // namespace gk::tools
